function out = ref_mirror_columns(mirrored, matrix, R, C)
%REF_MIRROR_COLUMNS  Reference of mirror_columns, written out literally:
%   returns MIRRORED with its first R*C elements replaced, on the 32-bit
%   patterns. The row loop is written out; the columns of one row run as one
%   index vector.
  R = floor(double(R) + 0.5); C = floor(double(C) + 0.5);
  ob = bits(mirrored);
  ib = bits(matrix);
  j = 1:C;
  for i = 1:R
    ob((i - 1) + R * (j - 1) + 1) = ib((i - 1) + R * (C - j) + 1);
  end
  out = reshape(typecast(ob, class(mirrored)), size(mirrored));
end
