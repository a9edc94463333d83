function [dets, seconds] = peer_read_csv(out, files)
%PEER_READ_CSV  Detections of a peer's CSV output, one cell per file.
%   [DETS, SECONDS] = PEER_READ_CSV(OUT, FILES) reads the text OUT, a header
%   line and then lines file,x,y,width,height,score,seconds (empty box
%   fields for a file without detections), and returns for each of FILES
%   the rows [x y width height score] and the seconds.
  lines = strsplit(strtrim(out), char(10));
  dets = repmat({zeros(0, 5)}, 1, numel(files));
  seconds = NaN(1, numel(files));
  index = containers.Map(files, num2cell(1:numel(files)));
  for k = 2:numel(lines)
    parts = strsplit(strtrim(lines{k}), ',', 'CollapseDelimiters', false);
    if numel(parts) < 7
      continue;
    end
    name = strjoin(parts(1:end - 6), ',');
    if ~isKey(index, name)
      continue;
    end
    i = index(name);
    seconds(i) = str2double(parts{end});
    b = str2double(parts(end - 5:end - 1));
    if all(isfinite(b))
      dets{i}(end + 1, :) = b;
    end
  end
end
