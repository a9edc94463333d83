function ok = run_group(group)
%RUN_GROUP  Run the tests of one group file; OK is true when all passed.
%   The group file returns a cell array of handles to its test functions.
%   Each test runs in a try/catch; the last line reads "N passed, N failed".
  tests = feval(group);
  passed = 0;
  failed = 0;
  for k = 1:numel(tests)
    name = func2str(tests{k});
    t0 = tic;
    try
      tests{k}();
      passed = passed + 1;
      printf('PASS %s/%s (%.2f s)\n', group, name, toc(t0));
    catch err
      failed = failed + 1;
      printf('FAIL %s/%s: %s\n', group, name, err.message);
      for s = 1:min(numel(err.stack), 4)
        printf('       at %s line %d\n', err.stack(s).name, err.stack(s).line);
      end
    end
  end
  printf('%d passed, %d failed\n', passed, failed);
  ok = failed == 0;
end
