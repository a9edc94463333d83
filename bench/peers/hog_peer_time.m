function t = hog_peer_time(exe, detector, file, varargin)
%HOG_PEER_TIME  Seconds and peak memory of the dlib HOG peer on one image file.
%   T = HOG_PEER_TIME(EXE, DETECTOR, FILE, 'name', value, ...) runs EXE time
%   (hog_peer.cpp) on FILE in a process of its own and returns a struct with
%   seconds (the median of 'repeat' detections, default 5, after reading the
%   file; at the detector's default threshold 0), detections, rows,
%   columns, upsample (the upsamplings of the photograph, 'upsample' -1
%   for as many as the detector was trained with) and peakMB (the peak
%   resident memory of that process). dlib's detector runs on one thread;
%   the process inherits Octave's CPU affinity (taskset).
  opts = struct('repeat', 5, 'upsample', -1);
  for k = 1:2:numel(varargin)
    opts.(varargin{k}) = varargin{k + 1};
  end
  command = sprintf('"%s" time "%s" --repeat %d --upsample %d "%s" 2>&1', exe, detector, opts.repeat, opts.upsample, file);
  [status, out] = system(command);
  if status ~= 0
    error('hog_peer:time', 'hog_peer: timing failed:\n%s', out);
  end
  lines = strsplit(strtrim(out), char(10));
  parts = strsplit(lines{end}, ',', 'CollapseDelimiters', false);
  v = str2double(parts(end - 5:end));
  t = struct('rows', v(1), 'columns', v(2), 'upsample', v(3), 'seconds', v(4), 'detections', v(5), 'peakMB', v(6));
end
