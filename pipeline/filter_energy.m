function E = filter_energy(image, bank)
%FILTER_ENERGY  Local energy of each oriented filter pair over one image.
%   E = FILTER_ENERGY(IMAGE, BANK) returns a 1 x O cell of double maps of
%   the size of IMAGE (a real matrix, x along rows, y along columns): map o
%   is the sum over the bank's scales of even^2 + odd^2, the squared
%   magnitude of the complex filter response, so every value is >= 0. The
%   image is extended by mirroring H pixels at each border before the
%   convolution, so the border shows no edge that the image does not have.
%
%   See also FILTER_BANK, IMAGE_RESPONSES.
  h = bank.h;
  image = double(image);
  [X, Y] = size(image);
  rows = mirror_index(X, h);
  cols = mirror_index(Y, h);
  padded = image(rows, cols);
  padded = padded - mean(image(:));
  O = bank.O;
  E = cell(1, O);
  for o = 1:O
    e = zeros(X, Y);
    for k = 1:size(bank.kernels, 2)
      r = conv2(padded, bank.kernels{o, k}, 'valid');
      e = e + real(r).^2 + imag(r).^2;
    end
    E{o} = e;
  end
end

function idx = mirror_index(n, h)
  % 1..n extended by h on each side, mirrored (edge sample repeated);
  % repeated as often as needed for images smaller than h.
  idx = mod((1 - h:n + h) - 1, 2 * n);
  idx(idx >= n) = 2 * n - 1 - idx(idx >= n);
  idx = idx + 1;
end
