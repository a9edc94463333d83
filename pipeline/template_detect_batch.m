function status = template_detect_batch(args)
%TEMPLATE_DETECT_BATCH  The batch detection command: many photographs, CSV out.
%   STATUS = TEMPLATE_DETECT_BATCH(ARGS) runs the command line ARGS (a cell
%   array of character rows, as a shell passes them)
%
%     [--shard I/N] [--jobs J] [--threshold T] [--rotations "A B ..."]
%     [--list NAMES.txt] [--output OUT.csv] MODEL.mat [FILE...]
%
%   in GNU Octave and returns its exit status: 0 when every file was done,
%   1 when any file failed (the others are done all the same), 2 for a bad
%   command line, model or list (nothing is done). The shell command is
%   scripts/detect.sh in the source tree and bin/detect.sh in the
%   installed package; TEMPLATE_DETECT_BATCH() with no argument prints
%   this usage and that script's place.
%
%   MODEL.mat holds the variable `model` that TEMPLATE_LEARN made. The
%   files are those named as arguments, then those of each --list (one
%   name a line; LF or CRLF line ends; blank lines skipped), in that order.
%     --shard I/N    only the k-th files with k = I, I + N, I + 2N, ...
%                    (1 <= I <= N, both decimal: 08/12 is 8/12), so N
%                    processes (a Slurm job array, GNU parallel) split one
%                    list with no coordination
%     --jobs J       J files at once in this process (TEMPLATE_DETECT_FILES)
%     --threshold T  TEMPLATE_DETECT's threshold: a number, Inf or -Inf
%     --rotations    angles in radians, separated by spaces or commas;
%                    each a number or a multiple of pi (pi/8, -3*pi/4)
%     --output OUT   append the rows to OUT instead of the standard output;
%                    the header is written when OUT is new or empty, and
%                    files that already have rows in OUT are skipped, so a
%                    killed or partly failed run is finished by running the
%                    same command again
%
%   The CSV has the header file,x,y,width,height,angle,scale,score and one
%   row per detection, best first (x the column and y the row of the box's
%   top-left corner, as TEMPLATE_DETECT gives them); a file with no
%   detection gets one row with its name and the other seven fields empty,
%   so every file done has a row. A name with a comma, a quote or a line
%   break is quoted. A file's rows are written and flushed as soon as it is
%   done (with --jobs J, J files at a time), so a killed run keeps them. A
%   file that fails gets no row; its name, the error's identifier and
%   message go to the standard error, as does a summary line at the end.
%
%   Example (in Octave; the shell command takes the same arguments):
%     status = template_detect_batch({'--shard', '2/4', '--output', 'part2.csv', ...
%                                     'face_model.mat', 'a.jpg', 'b.jpg'});
%
%   See also TEMPLATE_DETECT_FILES, TEMPLATE_DETECT, TEMPLATE_LEARN.
  if nargin < 1
    printf('%s', usage_text());
    if nargout > 0
      status = 0;
    end
    return;
  end
  clock0 = tic;
  try
    if ~iscellstr(args)
      bad('the arguments must be a cell array of character rows');
    end
    call = parse_arguments(args(:)');
    if call.help
      printf('%s', usage_text());
      status = 0;
      return;
    end
    model = load_model(call.model);
    files = [call.files, read_lists(call.lists)];
    listed = numel(files);
    files = files(mod((1:listed) - call.shard(1), call.shard(2)) == 0);
    [out, done] = open_output(call.output);
  catch err
    if ~strncmp(err.identifier, 'template_detect_batch:', 22)
      err = struct('message', ['detect: ' err.message]);
    end
    fprintf(2, '%s\n', err.message);
    fprintf(2, 'detect: --help prints the usage\n');
    status = 2;
    return;
  end
  closer = onCleanup(@() close_output(out));
  skipped = ismember(files, done);
  todo = files(~skipped);
  detections = 0;
  failed = 0;
  try
    for first = 1:call.jobs:numel(todo)
      chunk = todo(first:min(end, first + call.jobs - 1));
      [dets, failures] = template_detect_files(model, chunk, 'jobs', call.jobs, call.detectOptions{:});
      failed = failed + numel(failures);
      text = '';
      for k = 1:numel(chunk)
        if ~isempty(dets{k}) || isequal(size(dets{k}), [0 7])
          text = [text, csv_rows(chunk{k}, dets{k})]; %#ok<AGROW>
          detections = detections + size(dets{k}, 1);
        end
      end
      fputs(out, text);
      fflush(out);
    end
  catch err
    % An error that is not one file's (the model's or an option's): nothing
    % more can be done.
    fprintf(2, 'detect: %s\n', err.message);
    status = 2;
    return;
  end
  where = '';
  if ~isempty(call.output)
    where = sprintf(', %d already in %s', sum(skipped), call.output);
  end
  fprintf(2, 'detect: %d files (shard %d/%d of %d listed): %d done with %d detections%s, %d failed (%.1f s)\n', ...
          numel(files), call.shard(1), call.shard(2), listed, numel(todo) - failed, detections, where, failed, toc(clock0));
  status = double(failed > 0);
end

% ------------------------------------------------------------ the command line

function bad(varargin)
  error('template_detect_batch:badCall', ['detect: ' varargin{1}], varargin{2:end});
end

function call = parse_arguments(args)
  call = struct('help', false, 'shard', [1 1], 'jobs', 1, 'lists', {{}}, 'output', '', ...
                'detectOptions', {{}}, 'model', '', 'files', {{}});
  k = 1;
  while k <= numel(args)
    a = args{k};
    if strcmp(a, '--')
      k = k + 1;
      break;
    elseif any(strcmp(a, {'-h', '--help'}))
      call.help = true;
      return;
    elseif isempty(a) || a(1) ~= '-' || strcmp(a, '-')
      break;
    end
    if ~any(strcmp(a, {'--shard', '--jobs', '--threshold', '--rotations', '--list', '--output'}))
      bad('unknown option %s', a);
    end
    if k == numel(args)
      bad('%s needs a value', a);
    end
    v = args{k + 1};
    switch a
      case '--shard'
        parts = regexp(v, '^(\d+)/(\d+)$', 'tokens', 'once');
        if isempty(parts)
          bad('--shard takes I/N (two whole numbers), not ''%s''', v);
        end
        shard = [str2double(parts{1}), str2double(parts{2})];
        if ~(shard(2) >= 1 && shard(1) >= 1 && shard(1) <= shard(2) && all(shard < 2^53))
          bad('--shard I/N needs 1 <= I <= N, not ''%s''', v);
        end
        call.shard = shard;
      case '--jobs'
        if isempty(regexp(v, '^\d+$', 'once')) || str2double(v) < 1 || str2double(v) > 4096
          bad('--jobs takes a whole number from 1 to 4096, not ''%s''', v);
        end
        call.jobs = str2double(v);
      case '--threshold'
        t = parse_number(v);
        if isnan(t)
          bad('--threshold takes a number (or Inf, -Inf), not ''%s''', v);
        end
        call.detectOptions = [call.detectOptions, {'threshold', t}];
      case '--rotations'
        tokens = regexp(strtrim(v), '[\s,]+', 'split');
        angles = cellfun(@parse_angle, tokens);
        if isempty(angles) || any(~isfinite(angles))
          bad('--rotations takes angles in radians (numbers, or multiples of pi such as -pi/8 or 3*pi/4), not ''%s''', v);
        end
        call.detectOptions = [call.detectOptions, {'rotations', angles}];
      case '--list'
        call.lists{end + 1} = v;
      case '--output'
        if isempty(v)
          bad('--output needs a file name');
        end
        call.output = v;
    end
    k = k + 2;
  end
  if k > numel(args)
    bad('no model file given');
  end
  call.model = args{k};
  call.files = args(k + 1:end);
  if any(cellfun(@isempty, call.files))
    bad('an empty file name');
  end
end

function v = parse_number(text)
  % A decimal number as written in C or Octave (no expressions), Inf or
  % -Inf; NaN for anything else.
  v = NaN;
  if ~isempty(regexp(text, '^[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|Inf)$', 'once'))
    v = str2double(text);
  end
end

function a = parse_angle(text)
  % A number, or [number*]pi[/number] with a sign; NaN for anything else.
  parts = regexp(text, '^(?<sign>[+-]?)((?<factor>[^*]+)\*)?pi(/(?<divisor>.+))?$', 'names', 'once');
  if isempty(parts) || isempty(fieldnames(parts))
    a = parse_number(text);
    return;
  end
  factor = 1;
  divisor = 1;
  if ~isempty(parts.factor)
    factor = parse_number(parts.factor);
  end
  if ~isempty(parts.divisor)
    divisor = parse_number(parts.divisor);
  end
  a = factor * pi / divisor;
  if strcmp(parts.sign, '-')
    a = -a;
  end
  if divisor == 0 || any(strncmp({parts.factor, parts.divisor}, '+', 1) | strncmp({parts.factor, parts.divisor}, '-', 1))
    a = NaN;                                 % one sign, in front
  end
end

% ------------------------------------------------------------ inputs

function model = load_model(file)
  if ~exist(file, 'file')
    bad('no model file %s', file);
  end
  try
    held = whos('-file', file);
  catch err
    bad('cannot read the model file %s: %s', file, err.message);
  end
  names = {held.name};
  if ~any(strcmp(names, 'model'))
    if isempty(names)
      names = {'nothing'};
    end
    bad('%s holds no variable ''model'' (it holds: %s); save the struct that template_learn returns with save(FILE, ''model'', ''-v7'')', ...
        file, strjoin(names, ', '));
  end
  s = load(file, 'model');
  try
    template_check_model(s.model, 'detect');
  catch err
    bad('%s: %s', file, regexprep(err.message, '^detect: ', ''));
  end
  model = s.model;
end

function files = read_lists(lists)
  files = {};
  for k = 1:numel(lists)
    fid = fopen(lists{k}, 'r');
    if fid < 0
      bad('cannot open the list %s', lists{k});
    end
    text = fread(fid, Inf, 'char=>char')';
    fclose(fid);
    lines = regexp(text, '\r?\n', 'split');
    lines = regexprep(lines, '\r$', '');
    files = [files, lines(~cellfun(@isempty, lines))]; %#ok<AGROW>
  end
end

% ------------------------------------------------------------ the CSV

function text = header()
  text = sprintf('file,x,y,width,height,angle,scale,score\n');
end

function text = csv_rows(file, dets)
  name = file;
  if any(ismember(name, [',"' char([10 13])]))
    name = ['"' strrep(name, '"', '""') '"'];
  end
  if isempty(dets)
    text = sprintf('%s,,,,,,,\n', name);
    return;
  end
  rows = [repmat({name}, 1, size(dets, 1)); num2cell(dets')];
  text = sprintf('%s,%.2f,%.2f,%.2f,%.2f,%.4f,%.4f,%.3f\n', rows{:});
end

function [out, done] = open_output(file)
  % The stream the rows go to, and the files OUT already has rows of.
  done = {};
  if isempty(file)
    out = stdout;
    fputs(out, header());
    fflush(out);
    return;
  end
  text = '';
  if exist(file, 'file')
    fid = fopen(file, 'r');
    if fid < 0
      bad('cannot read the output %s', file);
    end
    text = fread(fid, Inf, 'char=>char')';
    fclose(fid);
  end
  fresh = isempty(text);
  if ~fresh
    lines = strsplit(text, char(10));
    if ~strcmp([lines{1} char(10)], header())
      bad('%s is not a detection CSV (its first line is not %s)', file, strtrim(header()));
    end
    if ~isempty(lines{end})
      % A run killed while writing left a partial last line: that file's
      % rows are dropped, and it is done again.
      cut = first_field(lines{end});
      whole = lines(2:end - 1);
      whole = whole(~strcmp(cellfun(@first_field, whole, 'UniformOutput', false), cut));
      fid = fopen(file, 'w');
      fputs(fid, [header(), sprintf('%s\n', whole{:})]);
      fclose(fid);
      lines = [{''}, whole, {''}];
    end
    done = unique(cellfun(@first_field, lines(2:end - 1), 'UniformOutput', false));
  end
  out = fopen(file, 'a');
  if out < 0
    bad('cannot write the output %s', file);
  end
  if fresh
    fputs(out, header());
    fflush(out);
  end
end

function close_output(out)
  if out > 2
    fclose(out);
  end
end

function name = first_field(line)
  % The file name of a CSV row, unquoted.
  if isempty(line) || line(1) ~= '"'
    name = strtok(line, ',');
    return;
  end
  k = 2;
  name = '';
  while k <= numel(line)
    if line(k) == '"' && k < numel(line) && line(k + 1) == '"'
      name(end + 1) = '"'; %#ok<AGROW>
      k = k + 2;
    elseif line(k) == '"'
      return;
    else
      name(end + 1) = line(k); %#ok<AGROW>
      k = k + 1;
    end
  end
end

function text = usage_text()
  here = fileparts(mfilename('fullpath'));
  script = fullfile(fileparts(here), 'scripts', 'detect.sh');
  if ~exist(script, 'file')
    script = fullfile(fileparts(here), 'bin', 'detect.sh');
  end
  text = [sprintf('usage: bash %s [OPTION...] MODEL.mat [FILE...]\n\n', script), get_help_text(mfilename())];
end

%!test
%! assert(template_detect_batch({'--help'}), 0);
%!test
%! assert(template_detect_batch({'--shard', '0/3', 'model.mat'}), 2);
%! assert(template_detect_batch({'--threshold', '1-2', 'model.mat'}), 2);
%! assert(template_detect_batch({'no such model.mat'}), 2);
