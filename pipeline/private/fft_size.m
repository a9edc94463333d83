function n = fft_size(m)
%FFT_SIZE  The smallest length >= M that the FFT transforms quickly.
%   N = FFT_SIZE(M) is the smallest product 2^a 3^b 5^c >= M with a <= 6.
%   Lengths with a large power of two (512, 768, 1024) take two or three
%   times as long per element here as their 5-smooth neighbours, because
%   the columns of such an array fall on the same cache sets.
  n = max(1, ceil(m));
  while ~fast_length(n)
    n = n + 1;
  end
end

function ok = fast_length(n)
  twos = 0;
  while mod(n, 2) == 0
    n = n / 2;
    twos = twos + 1;
  end
  for p = [3 5]
    while mod(n, p) == 0
      n = n / p;
    end
  end
  ok = n == 1 && twos <= 6;
end
