function remove_dir(d)
%REMOVE_DIR  Remove the folder D and everything in it, if it exists, without asking.
  if exist(d, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(d, 's');
  end
end
