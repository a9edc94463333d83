function E = filter_energy_padded(padded, bank, X, Y, precision)
%FILTER_ENERGY_PADDED  Filter energies of an image that carries its border.
%   E = FILTER_ENERGY_PADDED(PADDED, BANK, X, Y, PRECISION): PADDED is a
%   real array of at least (X + 2H) x (Y + 2H) holding an X x Y image at
%   rows H+1 .. H+X and columns H+1 .. H+Y (what lies around the image is
%   the border the filters see: RESAMPLE_MATRIX mirrors it; anything past
%   row X + 2H or column Y + 2H is ignored). E is a 1 x O cell of X x Y maps
%   of class PRECISION ('single' or 'double'): map o is the sum over the
%   bank's scales of |conv2(padded, kernel, 'valid')|^2 for the kernel of
%   orientation o, as a direct convolution gives it up to rounding.
%
%   With PRECISION 'single' and the ORIENTED_ENERGY plug-in built, the maps
%   come from the plug-in (FFTW on tiles, on the worker threads, the same
%   bits at any KERNELS_THREADS); they differ from this function's own
%   single-precision FFTs by single-precision rounding only, within about
%   1e-5 of each map's largest energy. Otherwise, and for 'double', the
%   M-code below computes them.
%
%   The convolutions run in the frequency domain on tiles (overlap-save):
%   the padded image is cut into N1 x N2 tiles that overlap by 2H, all
%   tiles are transformed at once, and each orientation and scale costs one
%   product with the kernel's spectrum and one FFT of the stack;
%   the circular convolution of a tile equals the linear one on its last
%   N1 - 2H rows and N2 - 2H columns, which are kept. The tile size is the
%   FFT_SIZE length that wastes least on each axis, so the kernels' spectra
%   are needed at a few sizes only; they are kept between calls. The
%   inverse transform is done as a forward one, conj(IFFT2(Z)) =
%   FFT2(conj(Z)) / (N1 N2): the conjugate of a response has the same
%   energy, and the forward FFT runs about twice as fast here. So the
%   conjugate of the image's spectrum is taken once, and the kernels'
%   spectra are kept conjugated and divided by N1 N2.
%
%   The transforms run on one thread (FFT_ONE_THREAD): FFTW's plans, and
%   so the bits of E, would otherwise change with the number of cores.
%
%   See also FILTER_ENERGY, ORIENTED_ENERGY, FFT_SIZE, RESAMPLE_MATRIX, FFT_ONE_THREAD.
  h = bank.h;
  if size(padded, 1) < X + 2 * h || size(padded, 2) < Y + 2 * h
    error('filter_energy_padded:tooSmall', 'filter_energy_padded: a %d x %d array cannot hold a %d x %d image with %d pixels of border', ...
          size(padded, 1), size(padded, 2), X, Y, h);
  end
  if strcmp(precision, 'single') && exist('oriented_energy') == 3 %#ok<EXIST> the plug-in where it is built
    E = plugin_energy(padded, bank, X, Y);
    return;
  end
  oneThread = fft_one_thread();                  %#ok<NASGU> the same bits at any core count
  [n1, v1, t1] = tile_size(X, h);
  [n2, v2, t2] = tile_size(Y, h);
  % Tile (a, b) reads padded rows (a-1) v1 + (1:n1) and columns
  % (b-1) v2 + (1:n2); rows and columns past the padded image read 0.
  rows = (1:n1)' + (0:t1 - 1) * v1;
  cols = (1:n2)' + (0:t2 - 1) * v2;
  P = zeros(t1 * v1 + 2 * h, t2 * v2 + 2 * h, precision);
  P(1:X + 2 * h, 1:Y + 2 * h) = padded(1:X + 2 * h, 1:Y + 2 * h);
  if t1 > 1 || t2 > 1
    P = reshape(P(rows(:), cols(:)), n1, t1, n2, t2);
    P = reshape(permute(P, [1 3 2 4]), n1, n2, t1 * t2);
  end
  F = conj(fft2(P));
  spectra = kernel_spectra(bank, n1, n2, precision);
  single_tile = t1 == 1 && t2 == 1;
  if single_tile
    keepRows = 2 * h + (1:X);                    % only the image's own outputs
    keepCols = 2 * h + (1:Y);
  else
    keepRows = 2 * h + 1:n1;
    keepCols = 2 * h + 1:n2;
  end
  [O, ns] = size(bank.kernels);
  E = cell(1, O);
  for o = 1:O
    for k = 1:ns
      r = fft2(F .* spectra{o, k});            % the conjugate response
      r = r(keepRows, keepCols, :);
      a = real(r);
      b = imag(r);
      if k == 1
        e = a .* a + b .* b;                   % twice as quick as .^ 2 here
      else
        e = e + (a .* a + b .* b);
      end
    end
    if ~single_tile
      e = reshape(permute(reshape(e, v1, v2, t1, t2), [1 3 2 4]), v1 * t1, v2 * t2);
      e = e(1:X, 1:Y);
    end
    E{o} = e;
  end
end

function E = plugin_energy(padded, bank, X, Y)
  % The plug-in reads the (X + 2H) x (Y + 2H) image as a full double
  % array of exactly that shape; it writes maps that own their data.
  h = bank.h;
  if size(padded, 1) ~= X + 2 * h || size(padded, 2) ~= Y + 2 * h
    padded = padded(1:X + 2 * h, 1:Y + 2 * h);
  end
  if ~isa(padded, 'double') || issparse(padded) || ~isreal(padded)
    padded = real(full(double(padded)));
  end
  [O, ns] = size(bank.kernels);
  K = cat(3, bank.kernels{:});                   % kernel (o, k) at page o + O (k - 1)
  E = cell(1, O);
  for o = 1:O
    E{o} = zeros(X, Y, 'single');
  end
  oriented_energy(X, Y, h, O, ns, padded, real(K), imag(K), E);
end

function [n, v, count] = tile_size(extent, h)
  % The FFT length n whose tiles (n - 2h outputs each) cover EXTENT with
  % the fewest transformed points, among the quick lengths up to 600 (or
  % the one tile that holds it all, if shorter); ties go to fewer tiles.
  persistent quick;
  if isempty(quick)
    quick = unique(arrayfun(@fft_size, 8:600));
  end
  best = Inf;
  candidates = [quick(quick > 2 * h), fft_size(extent + 2 * h)];
  candidates = candidates(candidates <= max(600, fft_size(extent + 2 * h)));
  for c = candidates
    if c <= 2 * h
      continue;
    end
    k = ceil(extent / (c - 2 * h));
    cost = k * c;
    if cost < best || (cost == best && k < count)
      best = cost;
      n = c;
      count = k;
    end
  end
  v = n - 2 * h;
end

function spectra = kernel_spectra(bank, n1, n2, precision)
  % The conjugated spectra at n1 x n2 of the bank's kernels, placed at the
  % origin and divided by n1 n2: two products with the DFT matrices of the
  % 2h+1 taps. Kept between calls (at most 24 sizes).
  persistent store;
  if isempty(store)
    store = struct('key', {}, 'spectra', {});
  end
  key = [n1, n2, strcmp(precision, 'single'), bank.h, size(bank.kernels), ...
         sum(cellfun(@(g) sum(real(g(:)) + 2 * imag(g(:))), bank.kernels(:)))];
  for k = 1:numel(store)
    if isequal(store(k).key, key)
      spectra = store(k).spectra;
      return;
    end
  end
  taps = 0:2 * bank.h;
  Ex = exp((-2i * pi / n1) * ((0:n1 - 1)' * taps));      % n1 x (2h+1)
  Ey = exp((-2i * pi / n2) * (taps' * (0:n2 - 1)));      % (2h+1) x n2
  spectra = cell(size(bank.kernels));
  for k = 1:numel(bank.kernels)
    spectra{k} = cast(conj(Ex * bank.kernels{k} * Ey) / (n1 * n2), precision);
  end
  if numel(store) >= 24
    store = store([]);
  end
  store(end + 1) = struct('key', key, 'spectra', {spectra});
end
