function C = appearance_map(image, appearance, refX, refY)
%APPEARANCE_MAP  Normalised correlation of every window of an image with a picture.
%   C = APPEARANCE_MAP(IMAGE, APPEARANCE, REFX, REFY): IMAGE is a real
%   m x n array, APPEARANCE a real X x Y array of zero mean and unit norm
%   (TEMPLATE_LEARN's MODEL.appearance: the mean example). C is an m x n
%   double map: C(p, q), for the window of IMAGE over rows p - REFX + 1 ..
%   p - REFX + X and columns q - REFY + 1 .. q - REFY + Y, is the sum of
%   the window times APPEARANCE over the norm of the window less its mean,
%   a number in [-1, 1]; it is 0 where the window does not fit in IMAGE,
%   or where the window is flat. The sums over all windows are one product
%   of spectra (on one thread, FFT_ONE_THREAD) and running sums of IMAGE
%   and its square.
%
%   Where the plug-in WINDOW_STATISTICS is built it computes C of a real
%   full double IMAGE, on the call's threads, from the same running sums (the
%   same flat windows) and the products of single-precision FFTs of tiles:
%   C is then the M-code's up to the rounding of the FFTs. (Other arrays
%   stay with the M-code, whose sums are then of their class.)
%
%   See also TEMPLATE_DETECT, TEMPLATE_LEARN, WINDOW_STATISTICS.
  [m, n] = size(image);
  [X, Y] = size(appearance);
  C = zeros(m, n);
  if exist('window_statistics', 'file') == 3 && isa(image, 'double') && isreal(image) && ~issparse(image) && ... %#ok<EXIST>
      isreal(appearance) && ~issparse(appearance)
    window_statistics(m, n, X, Y, refX, refY, 1, 0, image, double(appearance), C, []);
    return;
  end
  if m < X || n < Y
    return;
  end
  oneThread = fft_one_thread(); %#ok<NASGU>
  % A circular correlation of lengths N1 >= m, N2 >= n wraps only in
  % windows that do not fit: a window that fits reads rows i .. i + X - 1
  % <= m of the image, never past its end.
  N1 = fft_size(m);
  N2 = fft_size(n);
  % In single precision, as the filtering: twice as quick, and the
  % correlation needs far fewer digits than it keeps.
  products = real(ifft2(fft2(single(image), N1, N2) .* appearance_spectrum(appearance, N1, N2)));
  products = double(products(1:m - X + 1, 1:n - Y + 1));   % window with top-left corner (i, j)
  % Window sums of the image and its square from running sums.
  S1 = window_sums(image, X, Y);
  S2 = window_sums(image .* image, X, Y);
  spread = S2 - S1 .* S1 / (X * Y);                % the window's squared deviations
  flat = spread <= 1e-12 * max(1, max(S2(:)));
  spread(flat) = 1;
  products(flat) = 0;
  C(refX:refX + m - X, refY:refY + n - Y) = products ./ sqrt(spread);
end

function F = appearance_spectrum(appearance, N1, N2)
  % The conjugated spectrum of APPEARANCE at N1 x N2, kept for the last few
  % sizes (a pyramid asks for the same ones on every photograph of a size).
  persistent store;
  if isempty(store)
    store = struct('key', {}, 'F', {});
  end
  key = [N1, N2, size(appearance), sum(appearance(:) .* (1:numel(appearance))')];
  for k = 1:numel(store)
    if isequal(store(k).key, key)
      F = store(k).F;
      return;
    end
  end
  F = conj(fft2(single(appearance), N1, N2));
  if numel(store) >= 24
    store = store([]);
  end
  store(end + 1) = struct('key', key, 'F', F);
end
