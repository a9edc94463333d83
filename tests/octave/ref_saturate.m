function out = ref_saturate(N, X, Y, O, s, R)
%REF_SATURATE  Literal M reference of saturate: the grid R after the call.
%   Each value of the first X(i)*Y(i) of every map of image i is widened to
%   double, transformed as t = (v*-2)/s, e = exp(t), q = 2/(e+1), (q-1)*s
%   (in that order, which fixes every bit) and rounded to single; an
%   image whose rounded extents are not both positive is skipped. OUT shares
%   no data with R.
  out = R;
  for i = 1:N
    Xi = floor(X(i) + 0.5);
    Yi = floor(Y(i) + 0.5);
    for o = 1:O
      k = i + N * (o - 1);
      out{k} = R{k};
      if ~isempty(out{k})
        out{k}(1) = out{k}(1);  % force a copy of the data
      end
      if Xi < 1 || Yi < 1
        continue;
      end
      v = double(R{k}(:));
      v = v(1:Xi * Yi);
      out{k}(1:Xi * Yi) = single(ref_transform(v, s));
    end
  end
end

function r = ref_transform(v, s)
  % The saturating transform, in double, in this order (element by element).
  t = (v .* -2.0) ./ s;
  e = exp(t);
  q = 2.0 ./ (e + 1.0);
  r = (q - 1.0) .* s;
end
