function build_mex(outdir)
%BUILD_MEX  Compile every plug-in with the mex command, help files beside them.
%   BUILD_MEX compiles each plug-in listed in plugins/*.sources into the
%   folder 'mex' under the repository root; BUILD_MEX(OUTDIR) uses OUTDIR.
%   Works in GNU Octave (plug-ins named <name>.mex) and in MATLAB on Windows
%   (.mexw64), Linux (.mexa64) and macOS (.mexmaci64 / .mexmaca64). Then
%   addpath(OUTDIR) is all that is needed; help <name> prints the help.
%
%   Results are exact only without floating-point contraction and fast-math:
%   with GCC and Clang (including Apple's, which contracts a*b+c into FMA by
%   default) every file gets -ffp-contract=off; with MSVC /fp:precise (never
%   /fp:fast or /fp:contract). Every file also gets C++17.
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
  % The host binding; what it shares with every kernel (the dispatch, the
  % thread pool and the call's settings) comes with each plug-in's list.
  host_sources = {'host/intake.cpp', 'host/scratch.cpp', 'host/call_environment.cpp'};

  lists = dir(fullfile(root, 'plugins', '*.sources'));
  if isempty(lists)
    error('build_mex:noPlugins', 'build_mex: no plugins/*.sources found under %s.', root);
  end
  [flags, restore] = compiler_flags(is_octave);
  cleanup = onCleanup(restore);
  include = ['-I' root];

  compiled = containers.Map();
  built = 0;
  for k = 1:numel(lists)
    name = regexprep(lists(k).name, '\.sources$', '');
    libraries = {};
    if strcmp(name, 'oriented_energy')
      libraries = fftw_single();
      if isempty(libraries)
        fprintf('build_mex: skipped oriented_energy: FFTW single precision (fftw3.h, libfftw3f) not found; the M-code filtering stands in\n');
        continue;
      end
    end
    sources = [{['plugins/' name '.cpp']}, host_sources, read_source_list(fullfile(root, 'plugins', lists(k).name))];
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

function libraries = fftw_single()
  % The link flags of FFTW's single-precision library where its header and
  % library sit in the compiler's own folders; {} where they do not.
  libraries = {};
  headers = {'/usr/include', '/usr/local/include', '/opt/homebrew/include'};
  multiarch = dir('/usr/lib/*-linux-gnu');
  folders = [{'/usr/lib', '/usr/local/lib', '/opt/homebrew/lib'}, ...
             cellfun(@(d) fullfile('/usr/lib', d), {multiarch.name}, 'UniformOutput', false)];
  has_header = any(cellfun(@(d) exist(fullfile(d, 'fftw3.h'), 'file') == 2, headers));
  for k = 1:numel(folders)
    if has_header && ~isempty(dir(fullfile(folders{k}, 'libfftw3f.*')))
      libraries = {['-L' folders{k}], '-lfftw3f'};
      return;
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

function link_one(outdir, name, objects, flags, is_octave)
  if is_octave
    mex('-o', fullfile(outdir, [name '.mex']), objects{:});
  else
    mex('-R2018a', flags{:}, '-outdir', outdir, '-output', name, objects{:});
  end
end

function [flags, restore] = compiler_flags(is_octave)
  % Octave's mex reads the compiler flags from the environment.
  if is_octave
    old = getenv('CXXFLAGS');
    base = strtrim(mkoctfile('-p', 'CXXFLAGS'));
    setenv('CXXFLAGS', [base ' -std=c++17 -ffp-contract=off -fno-fast-math -pthread']);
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
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
  else
    % GCC, MinGW-w64 and Clang (Linux, Windows, macOS).
    flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fno-fast-math -pthread'};
  end
end
