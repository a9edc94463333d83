function run_demos(mexdir)
%RUN_DEMOS  Call every built plug-in once on sample data (examples/demo_*.m)
%   and print what each did. MEXDIR is the folder of the built plug-ins.
  here = fileparts(mfilename('fullpath'));
  addpath(here);
  addpath(mexdir);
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

function run_one(script_name)
  % A scope of its own, so that the script's variables stay in it.
  eval(script_name);
end
