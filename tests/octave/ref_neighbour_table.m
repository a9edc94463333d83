function t = ref_neighbour_table(O, L, S)
%REF_NEIGHBOUR_TABLE  Reference neighbourhood table, written out literally.
%   t.dx, t.dy, t.orient are O x E (rows: orientation o+1; columns: entry e+1).
  E = (2*L + 1) * (2*S + 1);
  t.dx = zeros(O, E); t.dy = zeros(O, E); t.orient = zeros(O, E);
  for o = 0:O-1
    theta = (double(o) * 3.1415926) / double(O);
    for p = 0:2*L
      s = slot_value(p);
      dX = floor(cos(theta) * s + 0.5);
      dY = floor(sin(theta) * s + 0.5);
      for q = 0:2*S
        e = (2*S + 1) * p + q;
        r = o + slot_value(q);
        if r < 0
          r = r + O;
        elseif r >= O
          r = r - O;
        end
        t.dx(o+1, e+1) = dX; t.dy(o+1, e+1) = dY; t.orient(o+1, e+1) = r;
      end
    end
  end
end

function v = slot_value(slot)
  if slot == 0
    v = 0;
  elseif mod(slot, 2) == 1
    v = -(slot + 1) / 2;
  else
    v = slot / 2;
  end
end
