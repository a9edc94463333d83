function [dets, seconds] = haar_peer_detect(files, check)
%HAAR_PEER_DETECT  Detections of OpenCV's Haar frontal-face cascade in image files.
%   [DETS, SECONDS] = HAAR_PEER_DETECT(FILES) runs bench/peers/haar_peer.py
%   with /usr/bin/python3 (Debian's, which has python3-opencv) on the cell
%   FILES and returns one cell per file of rows [x y width height score],
%   best first (all of them are the cascade's detections at its defaults),
%   and each file's seconds. HAAR_PEER_DETECT(FILES, true) also checks that
%   the scored call gives the plain call's boxes (differences on stderr).
  if nargin < 2
    check = false;
  end
  here = fileparts(mfilename('fullpath'));
  list = [tempname() '.txt'];
  fid = fopen(list, 'w');
  fprintf(fid, '%s\n', files{:});
  fclose(fid);
  flag = '';
  if check
    flag = '--check ';
  end
  [status, out] = system([sprintf('/usr/bin/python3 "%s" %s"@%s"', fullfile(here, 'haar_peer.py'), flag, list) ' 2>&1']);
  delete(list);
  if status ~= 0
    error('haar_peer:detect', 'haar_peer: the cascade failed:\n%s', out);
  end
  lines = strsplit(out, char(10));
  notes = lines(strncmp(lines, 'haar_peer:', 10));
  printf('%s\n', notes{:});
  [dets, seconds] = peer_read_csv(out, files);
end
