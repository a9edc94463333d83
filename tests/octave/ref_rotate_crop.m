function out = ref_rotate_crop(patch, source, A, B, P, Q, W, H, SW, SH, theta)
%REF_ROTATE_CROP  Reference of rotate_crop, written out literally: returns
%   PATCH with its first W*H elements resampled. Works on the 32-bit
%   patterns, so any mix of single, int32 and uint32 copies bit for bit.
%   The x loop is written out; the y loop runs as one vector of the same
%   element-wise double operations, for speed on realistic sizes.
  A = floor(double(A) + 0.5); B = floor(double(B) + 0.5);
  P = floor(double(P) + 0.5); Q = floor(double(Q) + 0.5);
  W = floor(double(W) + 0.5); H = floor(double(H) + 0.5);
  SW = floor(double(SW) + 0.5); SH = floor(double(SH) + 0.5);
  c = cos(double(theta));
  s = sin(double(theta));
  pb = bits(patch);
  sb = bits(source);
  y = (1:H)';
  for x = 1:W
    dx = x - P;
    dy = y - Q;
    sx = floor((((dx * c) + A) + (dy * s)) + 0.5);
    sy = floor(((B - (dx * s)) + (dy * c)) + 0.5);
    inside = sx >= 1 & sx <= SW & sy >= 1 & sy <= SH;
    cells = (x - 1) + W * (y - 1) + 1;
    pb(cells) = uint32(0);
    pb(cells(inside)) = sb((sx(inside) - 1) + SW * (sy(inside) - 1) + 1);
  end
  out = reshape(typecast(pb, class(patch)), size(patch));
end
