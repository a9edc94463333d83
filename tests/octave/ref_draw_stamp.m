function canvas = ref_draw_stamp(canvas, X, Y, stamps, h, o, x0, y0, intensity)
%REF_DRAW_STAMP  Literal reference of stamp drawing: the stamp of orientation
%   o (0-based; stamps{o+1}, read with column length 2h+1) times the double
%   INTENSITY, rounded once to single, kept where strictly above the canvas.
  for x = x0 - h:x0 + h
    for y = y0 - h:y0 + h
      if x < 1 || x > X || y < 1 || y > Y
        continue;
      end
      v = single(intensity * stamps{o+1}((x - x0 + h) + (2*h + 1) * (y - y0 + h) + 1));
      k = (x - 1) + X * (y - 1) + 1;
      if v > canvas(k)
        canvas(k) = v;
      end
    end
  end
end
