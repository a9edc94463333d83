function [dets, seconds] = hog_peer_detect(exe, detector, files, varargin)
%HOG_PEER_DETECT  Detections of the dlib HOG peer in image files.
%   [DETS, SECONDS] = HOG_PEER_DETECT(EXE, DETECTOR, FILES, 'name', value, ...)
%   runs EXE detect (hog_peer.cpp) with the detector file DETECTOR on the
%   cell FILES and returns one cell per file of rows [x y width height
%   score], best first, and each file's seconds (the median of 'repeat'
%   runs of the detection alone). Options: 'threshold' (the detector's
%   default is 0; the benchmark passes a lower one to rank more windows),
%   'upsample' (-1: as trained), 'repeat' (1), 'max' (-1: all), 'cpu'
%   (a core to pin it to with taskset, [] for none).
  opts = struct('threshold', 0, 'upsample', -1, 'repeat', 1, 'max', -1, 'cpu', []);
  for k = 1:2:numel(varargin)
    opts.(varargin{k}) = varargin{k + 1};
  end
  list = [tempname() '.txt'];
  fid = fopen(list, 'w');
  fprintf(fid, '%s\n', files{:});
  fclose(fid);
  pin = '';
  if ~isempty(opts.cpu)
    pin = sprintf('taskset -c %d ', opts.cpu);
  end
  command = sprintf('%s"%s" detect "%s" --threshold %.17g --upsample %d --repeat %d --max %d "@%s" 2>&1', ...
                    pin, exe, detector, opts.threshold, opts.upsample, opts.repeat, opts.max, list);
  [status, out] = system(command);
  delete(list);
  if status ~= 0
    error('hog_peer:detect', 'hog_peer: detection failed:\n%s', out);
  end
  [dets, seconds] = peer_read_csv(out, files);
end
