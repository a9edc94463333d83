function tests = test_helpers()
%TEST_HELPERS  The M helpers that come with the plug-ins: alloc_map_grid
%   rounds extents and column counts as the plug-ins do, and run_demos finds
%   the built plug-ins when it is called without a folder.
  tests = {@alloc_grid_fits_what_the_plugins_accept, @alloc_grid_bad_extents, ...
           @run_demos_finds_the_build_folder};
end

% ---------------------------------------------------------------- helpers

function restore_path(saved)
  path(saved);
  rehash();
end

% ------------------------------------------------------------------ tests

function alloc_grid_fits_what_the_plugins_accept()
  % Each row: extent X, extent Y, column count as passed, and the sizes that
  % the plug-ins round them to (floor(v + 0.5) in double).
  cases = {40.5,                40,   1,   41, 40, 1;
           40.49,               2.5,  1,   40,  3, 1;
           3,                   3,    2.5,  3,  3, 3;
           0.49999999999999994, 7,    1,    1,  7, 1;
           0.5,                 1.5,  1.49, 1,  2, 1;
           -2.5,                4,    1,    0,  4, 1;
           6,                   -0.5, 2,    6,  0, 2};
  for c = 1:rows(cases)
    [x, y, o, wx, wy, wo] = cases{c, :};
    what = sprintf('extents %.17g x %.17g, columns %.17g', x, y, o);
    G = alloc_map_grid(x, y, o);
    if ~isequal(size(G), [1 wo])
      error('%s: grid of %s cells, want 1 x %d', what, mat2str(size(G)), wo);
    end
    for k = 1:wo
      if ~isequal(size(G{k}), [wx wy]) || ~strcmp(class(G{k}), 'single')
        error('%s: cell %d is %s %s, want single %d x %d', what, k, class(G{k}), mat2str(size(G{k})), wx, wy);
      end
      G{k}(:) = 1;
    end
    % saturate rounds the same arguments: it takes the grid and writes every
    % element of it (an image whose rounded extent is 0 or below is skipped).
    saturate(1, x, y, o, 2, G);
    want = single(2 * tanh(0.5));
    for k = 1:wo
      if any(abs(G{k}(:) - want) > 1e-6)
        error('%s: saturate left cell %d partly unwritten', what, k);
      end
    end
    % One element or one column less is too small for the plug-in.
    if wx > 0 && wy > 0
      short = alloc_map_grid(x, y, o);
      short{wo} = zeros(wx * wy - 1, 1, 'single');
      expect_error(@() saturate(1, x, y, o, 2, short), 'saturate:tooSmall');
      fewer = alloc_map_grid(x, y, wo - 1);
      expect_error(@() saturate(1, x, y, o, 2, fewer), 'saturate:tooSmall');
    end
  end
  % Integer and logical extents give the same grids as doubles; the class
  % argument is kept.
  G = alloc_map_grid(int8([2 3]), [true false], uint16(2), 'double');
  if ~isequal(cellfun(@(m) size(m, 1), G), [2 2; 3 3]) || ~isequal(cellfun(@(m) size(m, 2), G), [1 1; 0 0]) ...
     || ~all(cellfun(@(m) strcmp(class(m), 'double'), G(:)))
    error('integer extents: got %s', mat2str(cellfun(@numel, G)));
  end
end

function alloc_grid_bad_extents()
  cases = {NaN,     1,       1,      'alloc_map_grid:badExtents', 'EXTENTSX';
           1,       [2 Inf], 1,      'alloc_map_grid:badExtents', 'EXTENTSY';
           [1 2],   3,       1,      'alloc_map_grid:badExtents', 'same number';
           'ab',    [1 2],   1,      'alloc_map_grid:badExtents', 'EXTENTSX';
           1 + 2i,  1,       1,      'alloc_map_grid:badExtents', 'EXTENTSX';
           1,       1,       Inf,    'alloc_map_grid:badColumns', 'COLUMNS';
           1,       1,       [1 2],  'alloc_map_grid:badColumns', 'COLUMNS'};
  for c = 1:rows(cases)
    [x, y, o, id, mention] = cases{c, :};
    expect_error(@() alloc_map_grid(x, y, o), id, mention);
  end
  expect_error(@() alloc_map_grid(1, 1), 'alloc_map_grid:notEnoughInputs');
end

function run_demos_finds_the_build_folder()
  % A copy of the examples folder in a scratch repository, with the built
  % plug-ins in build/mex, in mex, or nowhere, and with or without the
  % plug-ins on the path; run_demos called without a folder.
  built = fileparts(which('peak_pool'));
  if isempty(built)
    error('the plug-ins are not on the path of the test');
  end
  examples = fullfile(fileparts(mfilename('fullpath')), '..', '..', 'examples');
  demos = dir(fullfile(examples, 'demo_*.m'));
  saved = path();
  restorer = onCleanup(@() restore_path(saved));
  % Each row: the folder under the scratch root that holds the plug-ins
  % ('' for none), whether the plug-ins stay on the path, and the error
  % expected ('' when every demo must run).
  cases = {fullfile('build', 'mex'), false, '';
           'mex',                    false, '';
           '',                       true,  '';
           '',                       false, 'run_demos:notBuilt'};
  for c = 1:rows(cases)
    [folder, keep, failure] = cases{c, :};
    root = tempname();
    cleaner = onCleanup(@() remove_dir(root));
    mkdir(fullfile(root, 'examples'));
    copyfile(fullfile(examples, 'run_demos.m'), fullfile(root, 'examples'));
    copyfile(fullfile(examples, 'demo_*.m'), fullfile(root, 'examples'));
    if ~isempty(folder)
      mkdir(fullfile(root, folder));
      copyfile(fullfile(built, '*'), fullfile(root, folder));
    end
    path(saved);
    if ~keep
      rmpath(built);
    end
    addpath(fullfile(root, 'examples'));
    rehash();
    if ~strcmp(fileparts(which('run_demos')), fullfile(root, 'examples'))
      error('case %d: run_demos is taken from %s', c, which('run_demos'));
    end
    if ~isempty(failure)
      expect_error(@() evalc('run_demos()'), failure, 'build_mex');
      clear cleaner;
      continue;
    end
    out = evalc('run_demos()');
    for k = 1:numel(demos)
      plugin = regexprep(demos(k).name, '^demo_(.*)\.m$', '$1');
      if isempty(regexp(out, ['(^|\n)', plugin, ': '], 'once')) || ~isempty(strfind(out, [plugin, ': not built']))
        error('case %d (%s): %s did not run; output:\n%s', c, folder, plugin, out);
      end
    end
    if ~isempty(folder) && ~strcmp(fileparts(which('peak_pool')), fullfile(root, folder))
      error('case %d: the plug-ins came from %s, not %s', c, fileparts(which('peak_pool')), folder);
    end
    clear cleaner;
  end
end
