function varargout = without_plugins(names, f)
%WITHOUT_PLUGINS  Calls F() with the plug-in folder replaced by a copy without some plug-ins.
%   [...] = WITHOUT_PLUGINS(NAMES, F) copies the folder that holds the
%   first plug-in of the cell NAMES, leaving out every file whose name
%   holds one of NAMES, puts the copy on the path in the folder's place,
%   calls F() for its outputs, and puts the folder back (also when F fails):
%   the code that stands in where those plug-ins are not built, with every
%   other plug-in as it is.
  folder = path_entry(fileparts(which(names{1})));
  copy = tempname();
  mkdir(copy);
  files = [dir(fullfile(folder, '*.mex')); dir(fullfile(folder, '*.m'))];
  for k = 1:numel(files)
    if ~any(cellfun(@(n) ~isempty(strfind(files(k).name, n)), names))
      copyfile(fullfile(folder, files(k).name), copy);
    end
  end
  rmpath(folder);
  addpath(copy);
  back = onCleanup(@() restore_path(folder, copy));
  if any(cellfun(@(n) exist(n) == 3, names)) || exist('peak_pool') ~= 3 %#ok<EXIST>
    error('the copy of the plug-in folder is not the one on the path');
  end
  [varargout{1:nargout}] = f();
end

function restore_path(folder, copy)
  rmpath(copy);
  addpath(folder);
  remove_dir(copy);
end
