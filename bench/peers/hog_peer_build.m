function exe = hog_peer_build(buildDir)
%HOG_PEER_BUILD  The dlib HOG peer's program, compiled when missing or older than its source.
%   EXE = HOG_PEER_BUILD(BUILDDIR) compiles bench/peers/hog_peer.cpp against
%   Debian's libdlib-dev (scripts/packages/test-peers.txt; found through
%   pkg-config's dlib-1) into BUILDDIR/hog_peer (default build/peers of the
%   repository) and returns its path. Optimised as dlib's own build does
%   with its AVX option (-O3 -mavx), never with -ffast-math.
%
%   Errors: hog_peer:noDlib (pkg-config does not know dlib-1), hog_peer:build.
  here = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(buildDir)
    buildDir = fullfile(here, '..', '..', 'build', 'peers');
  end
  if ~exist(buildDir, 'dir')
    mkdir(buildDir);
  end
  source = fullfile(here, 'hog_peer.cpp');
  exe = fullfile(buildDir, 'hog_peer');
  s = dir(source);
  e = dir(exe);
  if ~isempty(e) && e.datenum >= s.datenum
    return;
  end
  [status, flags] = system('pkg-config --cflags --libs dlib-1 2>&1');
  if status ~= 0
    error('hog_peer:noDlib', 'hog_peer: pkg-config knows no dlib-1 (%s); run bash scripts/install_deps.sh test', strtrim(flags));
  end
  command = sprintf('g++ -O3 -mavx -DNDEBUG -std=c++14 -DDLIB_PNG_SUPPORT -DDLIB_JPEG_SUPPORT "%s" -o "%s" %s 2>&1', ...
                    source, exe, strtrim(flags));
  [status, out] = system(command);
  if status ~= 0
    error('hog_peer:build', 'hog_peer: the build failed:\n%s\n%s', command, out);
  end
end
