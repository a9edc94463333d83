function n = fft_size(m)
%FFT_SIZE  The smallest length >= M that the FFT transforms quickly.
%   N = FFT_SIZE(M) is the smallest product 2^a 3^b 5^c >= M with a <= 6.
%   Lengths with a large power of two (512, 768, 1024) take two or three
%   times as long per element here as their 5-smooth neighbours, because
%   the columns of such an array fall on the same cache sets.
%
%   The lengths are listed once, up to the largest M asked for so far, and
%   kept: a detection asks for a few per level of every photograph.
  persistent lengths;
  m = max(1, ceil(m));
  if isempty(lengths) || lengths(end) < m
    lengths = quick_lengths(2 * max(m, 1024));
  end
  n = lengths(find(lengths >= m, 1));
end

function lengths = quick_lengths(limit)
  % Every 2^a 3^b 5^c (a <= 6) up to LIMIT, ascending; the first one
  % beyond it too, so that every M up to LIMIT has its answer in the list.
  odd = 1;
  for p = [3 5]
    powers = p .^ (0:floor(log(limit) / log(p)) + 1);
    odd = unique(odd(:) * powers);
  end
  lengths = unique(odd(:) * 2 .^ (0:6));
  beyond = find(lengths >= limit, 1);
  lengths = lengths(1:beyond)';
end
