function E = filter_energy(image, bank, precision)
%FILTER_ENERGY  Local energy of each oriented filter pair over one image.
%   E = FILTER_ENERGY(IMAGE, BANK) returns a 1 x O cell of double maps of
%   the size of IMAGE (a real matrix, x along rows, y along columns): map o
%   is the sum over the bank's scales of even^2 + odd^2, the squared
%   magnitude of the complex filter response, so every value is >= 0. The
%   image, less its mean, is extended by mirroring H pixels at each border
%   before the convolution, so the border shows no edge that the image does
%   not have.
%
%   E = FILTER_ENERGY(IMAGE, BANK, PRECISION) with PRECISION 'single'
%   filters in single precision and returns single maps (about twice as
%   fast); 'double' is the default.
%
%   The convolutions are done in the frequency domain (FILTER_ENERGY_PADDED):
%   one forward FFT of the padded image and one inverse FFT per orientation
%   and scale, whatever the filters' size; in single precision by the
%   ORIENTED_ENERGY plug-in where it is built.
%
%   See also FILTER_BANK, FILTER_ENERGY_PADDED, IMAGE_RESPONSES.
  if nargin < 3
    precision = 'double';
  end
  h = bank.h;
  image = double(image);
  [X, Y] = size(image);
  A = resample_matrix(X, X, h, X + 2 * h);
  B = resample_matrix(Y, Y, h, Y + 2 * h);
  padded = full(A * (image - mean(image(:))) * B.');
  E = filter_energy_padded(padded, bank, X, Y, precision);
end
