function tests = test_batch()
%TEST_BATCH  Many photographs at once: TEMPLATE_DETECT_FILES with parallel
%   jobs, and the batch command (scripts/detect.sh, TEMPLATE_DETECT_BATCH):
%   its CSV, shards, failing files, bad calls, lists and re-runs. The
%   shell command runs on the plug-ins this suite has on its path
%   (TEMPLATE_MEX_DIR), so it runs on the installed package's too.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  tests = {@parallel_jobs_give_the_detections_of_one_job, @missing_file_keeps_every_other_row, ...
           @shards_take_their_share, @bad_calls_fail_before_any_row, @crlf_list_reads_as_arguments, ...
           @rerun_skips_the_files_done, @file_without_detection_has_an_empty_row};
end

% ---------------------------------------------------------------- fixture

function fx = fixture()
  % A model file, a model file without `model`, and in one folder twelve
  % scenes p01.png .. p12.png (the example scene shifted), a copy named
  % a,"b".png, a 20 x 20 image (smaller than the model) and list12.txt.
  persistent cached;
  if isempty(cached)
    [model, scene] = template_example();
    folder = tempname();
    mkdir(folder);
    save(fullfile(folder, 'model.mat'), 'model', '-v7');
    other = 1;
    save(fullfile(folder, 'other.mat'), 'other', '-v7');
    names = arrayfun(@(k) sprintf('p%02d.png', k), 1:12, 'UniformOutput', false);
    for k = 1:12
      imwrite(uint8(round(circshift(scene, [k, -k]) * 255)), fullfile(folder, names{k}));
    end
    imwrite(uint8(round(circshift(scene, [1, -1]) * 255)), fullfile(folder, 'a,"b".png'));
    imwrite(zeros(20, 'uint8'), fullfile(folder, 'tiny.png'));
    write_text(fullfile(folder, 'list12.txt'), sprintf('%s\n', names{:}));
    cached = struct('folder', folder, 'model', model, 'names', {names}, ...
                    'cleaner', onCleanup(@() system(sprintf('rm -rf ''%s''', folder))));
  end
  fx = cached;
end

function write_text(file, text)
  fid = fopen(file, 'w');
  fwrite(fid, text);
  fclose(fid);
end

function text = read_text(file)
  text = '';
  if exist(file, 'file')
    text = fileread(file);
  end
end

function [status, out, err] = shell_detect(varargin)
  % The shell command in the fixture's folder: exit status, standard
  % output and standard error.
  fx = fixture();
  here = fileparts(mfilename('fullpath'));
  script = fullfile(here, '..', '..', 'scripts', 'detect.sh');
  mexdir = fileparts(which('peak_pool'));
  q = @(s) ['''' strrep(s, '''', '''\''''') ''''];
  outFile = [tempname() '.out'];
  errFile = [tempname() '.err'];
  status = system(sprintf('cd %s && TEMPLATE_MEX_DIR=%s bash %s %s > %s 2> %s', q(fx.folder), q(mexdir), q(script), ...
                          strjoin(cellfun(q, varargin, 'UniformOutput', false), ' '), outFile, errFile));
  out = read_text(outFile);
  err = read_text(errFile);
  delete(outFile);
  delete(errFile);
end

function [status, csv, said] = batch(output, varargin)
  % TEMPLATE_DETECT_BATCH in this process, in the fixture's folder, its
  % rows into OUTPUT: exit status, the CSV, what it printed.
  fx = fixture();
  back = cd(fx.folder);
  restore = onCleanup(@() cd(back));
  said = evalc('status = template_detect_batch([{''--output'', output}, varargin]);');
  csv = read_text(output);
end

function file = scratch()
  % A file name in the fixture's folder, which goes with it.
  fx = fixture();
  file = [tempname(fx.folder) '.csv'];
end

function rows = csv_lines(text)
  rows = regexp(text, '\n', 'split');
  rows = rows(~cellfun(@isempty, rows));
end

function names = files_of(text)
  % The distinct file names of a CSV's rows (unquoted names only).
  rows = csv_lines(text);
  names = unique(regexprep(rows(2:end), ',.*', ''));
end

% ------------------------------------------------------------------ tests

function parallel_jobs_give_the_detections_of_one_job()
  have = exist('parcellfun', 'file') ~= 0;
  if ~have
    try
      pkg('load', 'parallel');
      have = exist('parcellfun', 'file') ~= 0;
    catch
    end
  end
  if ~have
    printf('SKIP test_batch/parallel_jobs_give_the_detections_of_one_job: octave-parallel is not installed (Debian''s octave-parallel, in the test profile)\n');
    return;
  end
  fx = fixture();
  files = [fullfile(fx.folder, fx.names(1:5)), {fullfile(fx.folder, 'gone.png')}, fullfile(fx.folder, fx.names(6:7))];
  [one, failedOne] = template_detect_files(fx.model, files, 'threshold', -Inf);
  said = evalc('[three, failedThree] = template_detect_files(fx.model, files, ''threshold'', -Inf, ''jobs'', 3);');
  if ~isempty(strfind(said, 'one after another'))
    error('jobs 3 ran the files one after another: %s', said);
  end
  assert_bits(three, one, 'detections with jobs 3');
  assert(isequal(failedThree, failedOne) && numel(failedOne) == 1, 'jobs 3 reports other failures than jobs 1');
  [s1, out1] = batch(scratch(), '--shard', '1/2', '--threshold', '-Inf', '--list', 'list12.txt', 'model.mat');
  [s3, out3] = shell_detect('--jobs', '3', '--shard', '1/2', '--threshold', '-Inf', '--list', 'list12.txt', 'model.mat');
  assert(s1 == 0 && s3 == 0, 'exit status %d with jobs 1, %d with jobs 3', s1, s3);
  assert(strcmp(out3, out1), 'the CSV of --jobs 3 differs from that of one job');
end

function missing_file_keeps_every_other_row()
  [status, out, err] = shell_detect('--threshold', '-Inf', 'model.mat', 'p01.png', 'gone.png', 'p02.png');
  [alone, want] = batch(scratch(), '--threshold', '-Inf', 'model.mat', 'p01.png', 'p02.png');
  assert(status == 1 && alone == 0, 'exit status %d with a missing file, %d without', status, alone);
  assert(strcmp(out, want), 'the rows of the other files changed with a missing file among them');
  assert(isequal(files_of(out), {'p01.png', 'p02.png'}));
  for piece = {'gone.png: template_read_image:unreadable', '2 done', '1 failed'}
    assert(~isempty(strfind(err, piece{1})), 'the standard error does not say "%s": %s', piece{1}, err);
  end
end

function shards_take_their_share()
  fx = fixture();
  cases = {'08/12', 8; '010/12', 10; '12/12', 12; '3/5', [3 8]; '1/1', 1:12};
  for k = 1:size(cases, 1)
    [status, out, said] = batch(scratch(), '--shard', cases{k, 1}, '--threshold', '-Inf', '--list', 'list12.txt', 'model.mat');
    assert(status == 0, '--shard %s: exit status %d: %s', cases{k, 1}, status, said);
    got = files_of(out);
    assert(isequal(got, fx.names(cases{k, 2})), '--shard %s took %s', cases{k, 1}, strjoin(got, ' '));
  end
  [~, alone] = batch(scratch(), '--threshold', '-Inf', 'model.mat', 'p08.png');
  [~, shard] = shell_detect('--shard', '08/12', '--threshold', '-Inf', '--list', 'list12.txt', 'model.mat');
  assert(strcmp(shard, alone), '--shard 08/12 gives other rows than p08.png alone');
end

function bad_calls_fail_before_any_row()
  fx = fixture();
  broken = rmfield(fx.model, 'weight'); %#ok<NASGU>
  save(fullfile(fx.folder, 'broken.mat'), '-struct', 'broken', '-v7');
  model = broken; %#ok<NASGU>
  save(fullfile(fx.folder, 'noweight.mat'), 'model', '-v7');
  write_text(fullfile(fx.folder, 'notcsv.csv'), sprintf('name,count\n'));
  m = 'model.mat';
  cases = {  % arguments, what the message says
    {'--shard', '13/12', m, 'p01.png'}, 'needs 1 <= I <= N';
    {'--shard', '0/12', m, 'p01.png'}, 'needs 1 <= I <= N';
    {'--shard', '1/0', m, 'p01.png'}, 'needs 1 <= I <= N';
    {'--shard', '1/2/3', m, 'p01.png'}, 'takes I/N';
    {'--shard', '-1/2', m, 'p01.png'}, 'takes I/N';
    {'--threshold', '1-2', m, 'p01.png'}, 'takes a number';
    {'--threshold', '1e', m, 'p01.png'}, 'takes a number';
    {'--threshold', 'NaN', m, 'p01.png'}, 'takes a number';
    {'--jobs', '0', m, 'p01.png'}, '--jobs takes a whole number';
    {'--jobs', '1.5', m, 'p01.png'}, '--jobs takes a whole number';
    {'--rotations', 'pi/0', m, 'p01.png'}, '--rotations takes angles';
    {'--rotations', '1,,x', m, 'p01.png'}, '--rotations takes angles';
    {'--colour', 'red', m, 'p01.png'}, 'unknown option --colour';
    {'--threshold'}, '--threshold needs a value';
    {}, 'no model file given';
    {'--list', 'no list.txt', m}, 'cannot open the list no list.txt';
    {'nothing.mat', 'p01.png'}, 'no model file nothing.mat';
    {'other.mat', 'p01.png'}, 'other.mat holds no variable ''model'' (it holds: other)';
    {'broken.mat', 'p01.png'}, 'broken.mat holds no variable ''model''';
    {'noweight.mat', 'p01.png'}, 'noweight.mat: MODEL has no field ''weight''';
    {'list12.txt', 'p01.png'}, 'cannot read the model file list12.txt'};
  for k = 1:size(cases, 1)
    [status, csv, said] = batch(scratch(), cases{k, 1}{:});
    assert(status == 2, 'case %d: exit status %d, not 2', k, status);
    assert(isempty(csv), 'case %d: the output was written', k);
    assert(~isempty(strfind(said, cases{k, 2})), 'case %d: the message does not say "%s": %s', k, cases{k, 2}, said);
  end
  [status, csv, said] = batch(fullfile(fx.folder, 'notcsv.csv'), m, 'p01.png');
  assert(status == 2 && strcmp(csv, sprintf('name,count\n')) && ~isempty(strfind(said, 'is not a detection CSV')), ...
         'an output that is not a detection CSV was taken: %s', said);
  % Through the shell: the exit status, and nothing on the standard output.
  for args = {{'--shard', '08/7', m}, {'other.mat', 'p01.png'}}
    [status, out, err] = shell_detect(args{1}{:});
    assert(status == 2 && isempty(out) && ~isempty(err), 'the shell command took %s (exit %d)', strjoin(args{1}, ' '), status);
  end
end

function crlf_list_reads_as_arguments()
  fx = fixture();
  list = fullfile(fx.folder, 'crlf.txt');
  write_text(list, sprintf('p03.png\r\n\r\na,"b".png\r\np04.png'));
  [s1, listed] = batch(scratch(), '--threshold', '-Inf', '--list', 'crlf.txt', 'model.mat');
  [s2, given] = batch(scratch(), '--threshold', '-Inf', 'model.mat', 'p03.png', 'a,"b".png', 'p04.png');
  assert(s1 == 0 && s2 == 0, 'exit status %d with the CRLF list, %d with the names', s1, s2);
  assert(strcmp(listed, given), 'a CRLF list gives other rows than the same names as arguments');
  assert(~isempty(strfind(listed, sprintf('\n"a,""b"".png",'))), 'a name with a comma and a quote is not quoted');
end

function rerun_skips_the_files_done()
  fx = fixture();
  output = scratch();
  files = {'p05.png', 'a,"b".png', 'p06.png', 'tiny.png'};
  gone = fullfile(fx.folder, 'p06.png');
  held = [gone '.held'];
  movefile(gone, held);
  [status, first] = batch(output, '--threshold', '-Inf', 'model.mat', files{:});
  movefile(held, gone);
  assert(status == 1, 'exit status %d with p06.png missing', status);
  % A run killed while writing p07.png's rows left half a row.
  write_text(output, [first, 'p07.png,1.00,2']);
  [status, second, said] = batch(output, '--threshold', '-Inf', 'model.mat', files{:}, 'p07.png');
  assert(status == 0, 'exit status %d on the re-run', status);
  assert(strncmp(second, first, numel(first)), 'the re-run changed the rows already written');
  assert(~isempty(strfind(said, '3 already in')), 'the re-run does not say it skipped 3 files: %s', said);
  [~, fresh] = batch(scratch(), '--threshold', '-Inf', 'model.mat', files{:}, 'p07.png');
  assert(isequal(sort(csv_lines(second)), sort(csv_lines(fresh))), 'the re-run''s rows are not those of one whole run');
  [status, third, said] = batch(output, '--threshold', '-Inf', 'model.mat', files{:}, 'p07.png');
  assert(status == 0 && strcmp(third, second) && ~isempty(strfind(said, '0 done')), 'a run with every file done wrote: %s', said);
end

function file_without_detection_has_an_empty_row()
  [status, csv] = batch(scratch(), 'model.mat', 'tiny.png', 'p09.png');
  [~, none] = batch(scratch(), '--threshold', 'Inf', 'model.mat', 'p09.png');
  rows = csv_lines(csv);
  assert(status == 0 && strcmp(rows{1}, 'file,x,y,width,height,angle,scale,score'), 'no header, or exit status %d', status);
  assert(strcmp(rows{2}, 'tiny.png,,,,,,,'), 'an image smaller than the model gives "%s"', rows{2});
  assert(numel(rows) > 2 && all(strncmp(rows(3:end), 'p09.png,', 8)) && isempty(strfind(strjoin(rows(3:end)), ',,')), ...
         'the scene''s rows are not detections');
  assert(isequal(csv_lines(none), {rows{1}, 'p09.png,,,,,,,'}), 'nothing above the threshold gives %s', none);
end
