function [masks, overlap] = overlap_masks(kernels, h, threshold)
%OVERLAP_MASKS  Inhibition masks from the normalised overlap of filters.
%   [MASKS, OVERLAP] = OVERLAP_MASKS(KERNELS, H, THRESHOLD): KERNELS is an
%   O x NS cell of (2H+1) x (2H+1) filters of unit energy (O orientations, NS
%   scales). OVERLAP{a,b} is the (4H+1) x (4H+1) map of the normalised
%   overlap c(dx, dy) = |<g_a, g_b shifted by (dx, dy)>| of the filter of
%   orientation a and that of orientation b displaced by (dx, dy), the
%   largest over the scales; entry (dx+2H+1, dy+2H+1). MASKS{a,b} is
%   1 - c^2 there, and exactly 0 where c > THRESHOLD: an element of
%   orientation b there is not kept beside one of orientation a. The element
%   itself (a = b, no displacement) has c = 1 and so factor 0.
%
%   The masks are what JOINT_PURSUIT multiplies the responses by around each
%   element it places.
%
%   See also FILTER_BANK, JOINT_PURSUIT.
  [O, ns] = size(kernels);
  n = 4 * h + 1;
  masks = cell(O, O);
  overlap = cell(O, O);
  for a = 1:O
    for b = 1:O
      c = zeros(n, n);
      for k = 1:ns
        % conv2(g_a, conj(rot180(g_b)))(d) = sum_p g_a(p) conj(g_b(p - d)).
        gb = conj(kernels{b, k}(end:-1:1, end:-1:1));
        c = max(c, abs(conv2(kernels{a, k}, gb)));
      end
      overlap{a, b} = c;
      m = 1 - c.^2;
      m(c > threshold) = 0;
      m(m < 0) = 0;
      masks{a, b} = m;
    end
  end
end
