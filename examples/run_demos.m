function run_demos(mexdir)
%RUN_DEMOS  Call every built plug-in once on sample data (examples/demo_*.m)
%   and print what each did.
%   RUN_DEMOS(MEXDIR) takes the plug-ins from the folder MEXDIR.
%   RUN_DEMOS with no argument takes them from the build folder of this
%   repository: build/mex (the CMake build) or, when that holds none, mex
%   (build_mex's default), and otherwise uses the plug-ins already on the
%   path. From the repository root:
%     octave-cli --eval "addpath('examples'); run_demos"
  here = fileparts(mfilename('fullpath'));
  addpath(here);
  if nargin < 1
    mexdir = default_mexdir(fileparts(here));
  end
  if ~isempty(mexdir)
    addpath(mexdir);
  end
  demos = dir(fullfile(here, 'demo_*.m'));
  for k = 1:numel(demos)
    name = regexprep(demos(k).name, '\.m$', '');
    plugin = regexprep(name, '^demo_', '');
    if exist(plugin, 'file') ~= 3
      printf('%s: not built, skipped\n', plugin);
      continue;
    end
    run_one(name);
  end
end

function mexdir = default_mexdir(root)
  % The first build folder that holds a plug-in; '' when the path already
  % has them; an error when there are none anywhere.
  candidates = {fullfile(root, 'build', 'mex'), fullfile(root, 'mex')};
  for k = 1:numel(candidates)
    if ~isempty(dir(fullfile(candidates{k}, ['peak_pool.', mexext()])))
      mexdir = candidates{k};
      return;
    end
  end
  if exist('peak_pool', 'file') == 3
    mexdir = '';
    return;
  end
  error('run_demos:notBuilt', ...
        'run_demos: no plug-ins in %s or %s, nor on the path: build them (cmake --build build, or build_mex) or pass their folder as RUN_DEMOS(MEXDIR).', ...
        candidates{:});
end

function run_one(script_name)
  % A scope of its own, so that the script's variables stay in it.
  eval(script_name);
end
