function orientkernels_setup(mexdir, mode)
%ORIENTKERNELS_SETUP  Put the plug-ins, their help and the pipeline on the path.
%   ORIENTKERNELS_SETUP adds the plug-ins that BUILD_MEX wrote into the
%   folder 'mex' under the repository root (with the help file of each
%   beside it, and the M helpers), then the pipeline's M-functions
%   (pipeline/) and the examples (examples/) to the path, for this session.
%   ORIENTKERNELS_SETUP(MEXDIR) uses the plug-ins in MEXDIR, the folder
%   given to BUILD_MEX(MEXDIR).
%   ORIENTKERNELS_SETUP(MEXDIR, 'save') also saves the path (SAVEPATH), so
%   that later sessions find everything; ORIENTKERNELS_SETUP([], 'save')
%   does so for the default folder. Alternatively, call ORIENTKERNELS_SETUP
%   from your startup.m.
%
%   Run it once after BUILD_MEX, in MATLAB or in GNU Octave. It raises
%   orientkernels_setup:notBuilt if MEXDIR does not hold every plug-in
%   listed in plugins/*.sources, each with its help file; the plug-ins that
%   link FFTW (the list fftw of plugins/build.lists: oriented_energy,
%   window_statistics, score_levels and largest_local_means) may be
%   missing, as BUILD_MEX leaves them out where FFTW is not found, and the
%   M-code filtering and window statistics and the detector's
%   level-by-level calls stand in.
%
%   Example:
%     build_mex                 % compile into ./mex
%     orientkernels_setup       % plug-ins, help, pipeline and examples on the path
%     help peak_pool
%     run_pipeline('elements', 40)
%
%   See also BUILD_MEX, ALLOC_MAP_GRID, PEAK_POOL.
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(mexdir)
    mexdir = fullfile(root, 'mex');
  end
  if nargin < 2
    mode = '';
  end
  if ~any(strcmp(mode, {'', 'save'}))
    error('orientkernels_setup:badMode', 'orientkernels_setup: the second argument is ''save'' or nothing.');
  end
  if ~exist(mexdir, 'dir')
    error('orientkernels_setup:notBuilt', ...
          'orientkernels_setup: %s does not exist: run build_mex first (build_mex(''%s'')).', mexdir, mexdir);
  end
  lists = dir(fullfile(root, 'plugins', '*.sources'));
  optional = optional_plugins(fullfile(root, 'plugins', 'build.lists'));
  missing = {};
  for k = 1:numel(lists)
    name = regexprep(lists(k).name, '\.sources$', '');
    if any(strcmp(name, optional))
      continue;
    end
    found = dir(fullfile(mexdir, [name '.' mexext()]));
    if isempty(found) || ~exist(fullfile(mexdir, [name '.m']), 'file')
      missing{end + 1} = name; %#ok<AGROW>
    end
  end
  if ~isempty(missing)
    error('orientkernels_setup:notBuilt', ...
          'orientkernels_setup: %s has no built %s (or its help file): run build_mex(''%s'') first.', ...
          mexdir, strjoin(missing, ', '), mexdir);
  end

  % addpath puts each folder first: the plug-ins end up ahead of the rest,
  % also of the help files in toolbox/ if that folder is on the path.
  addpath(fullfile(root, 'examples'));
  addpath(fullfile(root, 'pipeline'));
  addpath(mexdir);
  if strcmp(mode, 'save')
    if savepath() ~= 0
      error('orientkernels_setup:notSaved', 'orientkernels_setup: the path could not be saved (see savepath).');
    end
  end
end

function names = optional_plugins(file)
  % The entries of the list fftw of plugins/build.lists.
  names = {};
  lines = regexp(fileread(file), '\r?\n', 'split');
  for k = 1:numel(lines)
    words = strsplit(strtrim(regexprep(lines{k}, '#.*', '')));
    if strcmp(words{1}, 'fftw')
      names = [names, words(2:end)]; %#ok<AGROW>
    end
  end
end
