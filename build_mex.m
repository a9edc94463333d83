function build_mex(outdir)
%BUILD_MEX  Compile every plug-in with the mex command, help files beside them.
%   BUILD_MEX compiles each plug-in listed in plugins/*.sources into the
%   folder 'mex' under the repository root; BUILD_MEX(OUTDIR) uses OUTDIR.
%   Works in GNU Octave (plug-ins named <name>.mex) and in MATLAB on Windows
%   (.mexw64), Linux (.mexa64) and macOS (.mexmaci64 / .mexmaca64). Then
%   addpath(OUTDIR) is all that is needed; help <name> prints the help.
%
%   Every file gets C++17 and the flags that keep results exact, from
%   plugins/build.lists (the lists the CMake and package builds read too):
%   with GCC and Clang (including Apple's, which contracts a*b+c into FMA by
%   default) -ffp-contract=off -fno-fast-math, with MSVC /fp:precise (never
%   /fp:fast or /fp:contract). Each plug-in links its adapter, the host
%   binding and base sources listed there, and its plugins/<name>.sources.
%   The plug-ins that link FFTW in single precision (the list fftw there,
%   oriented_energy, window_statistics, score_levels and
%   largest_local_means) are built only
%   where a trial plug-in using fftw3.h links with the flags of fftw_link,
%   and not on Windows; elsewhere they are left out with a note and the
%   M-code stands in.
%
%   See also PEAK_POOL, ALLOC_MAP_GRID.
  root = fileparts(mfilename('fullpath'));
  if nargin < 1
    outdir = fullfile(root, 'mex');
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  objdir = fullfile(outdir, 'obj');
  is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  lists = read_build_lists(fullfile(root, 'plugins', 'build.lists'));
  % What every plug-in links besides its adapter and its own list.
  shared_sources = [lists.host, lists.base];

  plugins = dir(fullfile(root, 'plugins', '*.sources'));
  if isempty(plugins)
    error('build_mex:noPlugins', 'build_mex: no plugins/*.sources found under %s.', root);
  end
  [flags, restore] = compiler_flags(is_octave, lists);
  cleanup = onCleanup(restore);
  include = ['-I' root];
  fftw_links = links_fftw(objdir, lists.fftw_link, flags, is_octave);

  compiled = containers.Map();
  built = 0;
  for k = 1:numel(plugins)
    name = regexprep(plugins(k).name, '\.sources$', '');
    libraries = {};
    if ismember(name, lists.fftw)
      if ~fftw_links
        fprintf('build_mex: left out %s: FFTW single precision (fftw3.h, %s) does not link; the M-code stands in\n', ...
                name, strjoin(lists.fftw_link, ' '));
        continue;
      end
      libraries = lists.fftw_link;
    end
    sources = [{['plugins/' name '.cpp']}, shared_sources, read_source_list(fullfile(root, 'plugins', plugins(k).name))];
    objects = cell(1, numel(sources));
    for s = 1:numel(sources)
      src = sources{s};
      if ~compiled.isKey(src)
        compiled(src) = compile_one(root, objdir, src, flags, include, is_octave);
      end
      objects{s} = compiled(src);
    end
    link_one(outdir, name, [objects, libraries], flags, is_octave);
    built = built + 1;
    help_file = fullfile(root, 'toolbox', [name '.m']);
    copyfile(help_file, fullfile(outdir, [name '.m']));
    fprintf('build_mex: built %s\n', name);
  end
  % The M helpers that go with the plug-ins.
  helpers = dir(fullfile(root, 'toolbox', '*.m'));
  for k = 1:numel(helpers)
    copyfile(fullfile(root, 'toolbox', helpers(k).name), fullfile(outdir, helpers(k).name));
  end
  fprintf('build_mex: %d plug-ins in %s\n', built, outdir);
end

% The lists of plugins/build.lists as a struct of cell arrays of strings: a
% line is a list's name and some of its entries; '#' starts a comment.
function lists = read_build_lists(file)
  lists = struct();
  lines = regexp(fileread(file), '\r?\n', 'split');
  for k = 1:numel(lines)
    words = strsplit(strtrim(regexprep(lines{k}, '#.*', '')));
    if isempty(words{1})
      continue;
    end
    if ~isfield(lists, words{1})
      lists.(words{1}) = {};
    end
    lists.(words{1}) = [lists.(words{1}), words(2:end)];
  end
  for name = {'host', 'base', 'exact', 'exact_msvc', 'unsafe', 'fftw', 'fftw_link'}
    if ~isfield(lists, name{1})
      error('build_mex:badLists', 'build_mex: %s has no list ''%s''.', file, name{1});
    end
  end
end

function sources = read_source_list(file)
  text = fileread(file);
  lines = regexp(text, '\r?\n', 'split');
  sources = {};
  for k = 1:numel(lines)
    line = strtrim(lines{k});
    if ~isempty(line) && line(1) ~= '#'
      sources{end + 1} = line; %#ok<AGROW>
    end
  end
end

function obj = compile_one(root, objdir, src, flags, include, is_octave)
  % One object per source, in a folder mirroring the source's, so that
  % plugins/x.cpp and detect/x.cpp do not overwrite each other.
  [src_dir, base] = fileparts(src);
  dest = fullfile(objdir, src_dir);
  if ~exist(dest, 'dir')
    mkdir(dest);
  end
  if is_octave
    obj = fullfile(dest, [base '.o']);
    mex('-c', include, fullfile(root, src), '-o', obj);
  else
    mex('-c', '-R2018a', flags{:}, include, '-outdir', dest, fullfile(root, src));
    found = dir(fullfile(dest, [base '.o*']));
    obj = fullfile(dest, found(1).name);
  end
end

function found = links_fftw(objdir, link_flags, flags, is_octave)
  % Whether a plug-in using fftw3.h builds and links with FFTW's flags here
  % (never in Windows builds, which leave the FFTW plug-ins out).
  found = false;
  if ispc()
    return;
  end
  trial = fullfile(objdir, 'fftw_trial');
  if ~exist(trial, 'dir')
    mkdir(trial);
  end
  source = fullfile(trial, 'fftw_trial.cpp');
  fid = fopen(source, 'w');
  fprintf(fid, '#include <fftw3.h>\n#include "mex.h"\n');
  fprintf(fid, 'void mexFunction(int, mxArray**, int, const mxArray**) { fftwf_free(fftwf_malloc(4)); }\n');
  fclose(fid);
  try
    if is_octave
      [~, status] = mkoctfile('--mex', '-o', fullfile(trial, 'fftw_trial.mex'), source, link_flags{:});
      found = status == 0;
    else
      evalc('mex(''-R2018a'', flags{:}, ''-outdir'', trial, source, link_flags{:})');
      found = true;
    end
  catch
    found = false;
  end
end

function link_one(outdir, name, objects, flags, is_octave)
  if is_octave
    mex('-o', fullfile(outdir, [name '.mex']), objects{:});
  else
    mex('-R2018a', flags{:}, '-outdir', outdir, '-output', name, objects{:});
  end
end

function [flags, restore] = compiler_flags(is_octave, lists)
  exact = strjoin(lists.exact, ' ');
  % Octave's mex reads the compiler flags from the environment; mkoctfile
  % adds -fopenmp of its own, which the last -fno-openmp undoes.
  if is_octave
    old = getenv('CXXFLAGS');
    base = strsplit(strtrim(mkoctfile('-p', 'CXXFLAGS')));
    base = strjoin(base(~ismember(base, lists.unsafe)), ' ');
    setenv('CXXFLAGS', [base ' -std=c++17 ' exact ' -fno-openmp -pthread']);
    flags = {};
    restore = @() setenv('CXXFLAGS', old);
    return;
  end
  restore = @() [];
  cc = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(cc)
    error('build_mex:noCompiler', 'build_mex: no C++ compiler is selected; run mex -setup C++.');
  end
  if ~isempty(strfind(lower(cc.ShortName), 'msvc'))
    flags = {['COMPFLAGS=$COMPFLAGS /std:c++17 ' strjoin(lists.exact_msvc, ' ')]};
  else
    % GCC, MinGW-w64 and Clang (Linux, Windows, macOS).
    flags = {['CXXFLAGS=$CXXFLAGS -std=c++17 ' exact ' -pthread']};
  end
end
