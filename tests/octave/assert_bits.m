function assert_bits(got, want, what)
%ASSERT_BITS  Fail unless GOT and WANT hold the same bits (cell by cell).
  bg = bits(got);
  bw = bits(want);
  if ~isequal(bg, bw)
    if iscell(bg)
      for k = 1:numel(bg)
        if ~isequal(bg{k}, bw{k})
          d = find(bg{k} ~= bw{k}, 1);
          error('%s: cell %d differs first at element %d', what, k, d);
        end
      end
    end
    error('%s: bits differ (first at element %d)', what, find(bg ~= bw, 1));
  end
end
