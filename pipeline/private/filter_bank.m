function bank = filter_bank(O, h, varargin)
%FILTER_BANK  Oriented complex filters, element stamps and overlap masks.
%   BANK = FILTER_BANK(O, H) builds O oriented filters of (2H+1) x (2H+1)
%   taps, one per orientation o = 0 ... O-1 at the angle o*pi/O: each is a
%   complex Gabor-like filter whose real part is the even (bar) filter and
%   whose imaginary part is the odd (edge) filter of the pair. Its wave runs
%   along the direction (cos angle, sin angle) in (x, y) = (row, column)
%   coordinates, the direction along which the plug-ins let an element
%   shift, so the bar or edge it detects runs across it.
%
%   BANK = FILTER_BANK(O, H, 'name', value, ...) sets:
%     'scales'     relative sizes of the filters, one filter pair per scale
%                  and orientation (default 1: one scale). Scale 1 fills
%                  the (2H+1) x (2H+1) support; smaller scales are narrower.
%     'aspect'     envelope length along the bar over its width (1.6).
%     'threshold'  overlap above which two elements may not both be kept
%                  (0.25): their mask factor is exactly 0.
%
%   BANK is a struct with fields
%     O, h, angles    the parameters and the O angles (radians)
%     kernels         O x numel(scales) cell of complex (2H+1)^2 filters of
%                     unit energy and zero mean
%     stamps          1 x O cell of (2H+1) x (2H+1) doubles, the picture of
%                     an element: the even filter's positive bar, squared,
%                     peak 1
%     masks           O x O cell of (4H+1) x (4H+1) doubles; masks{a+1,b+1}
%                     at (dx+2H+1, dy+2H+1) is the factor applied to the
%                     responses of orientation b at displacement (dx, dy)
%                     from an element of orientation a: 1 - c^2 where c is
%                     the normalised overlap (the largest over the scales)
%                     of the two filters, and exactly 0 where c > threshold
%     overlap         the O x O cell of the overlaps c themselves
%
%   Example:
%     bank = filter_bank(16, 7);
%     imwrite(bank.stamps{5}, 'stamp.png');
%
%   See also FILTER_ENERGY, OVERLAP_MASKS.
  opts = struct('scales', 1, 'aspect', 1.6, 'threshold', 0.25);
  opts = parse_options(opts, varargin{:});
  if ~(isscalar(O) && O >= 1 && O == round(O)) || ~(isscalar(h) && h >= 1 && h == round(h))
    error('filter_bank:badArgument', 'filter_bank: O must be an integer >= 1 and H an integer >= 1');
  end

  bank.O = O;
  bank.h = h;
  % The plug-ins decode orientation o as the angle (o * 3.1415926) / O.
  bank.angles = ((0:O-1) * 3.1415926) / O;
  bank.scales = opts.scales(:)';
  bank.aspect = opts.aspect;
  bank.threshold = opts.threshold;

  [y, x] = meshgrid(-h:h, -h:h);           % x runs along rows, y along columns
  ns = numel(bank.scales);
  bank.kernels = cell(O, ns);
  bank.stamps = cell(1, O);
  for o = 1:O
    c = cos(bank.angles(o));
    s = sin(bank.angles(o));
    u = x * c + y * s;                      % across the bar (the wave's direction)
    v = -x * s + y * c;                     % along the bar
    for k = 1:ns
      sigma = bank.scales(k) * h / 3.5;     % the envelope fits the support
      envelope = exp(-u.^2 / (2 * sigma^2) - v.^2 / (2 * (bank.aspect * sigma)^2));
      omega = 1.3 / sigma;                  % about one period across the envelope
      g = envelope .* exp(1i * omega * u);
      % Zero mean: an even filter that sees no flat brightness.
      g = g - envelope * (sum(g(:)) / sum(envelope(:)));
      bank.kernels{o, k} = g / sqrt(sum(abs(g(:)).^2));
    end
    even = real(bank.kernels{o, 1});
    % Squared, the bar's profile is narrower: a thinner stroke to look at.
    bank.stamps{o} = (max(even, 0) / max(even(:))).^2;
  end
  [bank.masks, bank.overlap] = overlap_masks(bank.kernels, h, bank.threshold);
end
