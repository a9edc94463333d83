function boxes = coin_boxes()
%COIN_BOXES  The boxes of the 24 coins of the packaged coins.png.
%   BOXES = COIN_BOXES() is a 24 x 4 matrix [x y width height] (x the
%   column, y the row of the top-left corner, in pixels of coins.png), each
%   the bounding box of one coin's bright pixels after a 5 x 5 mean filter
%   and a cut at 0.45, read off once by hand from that mask, row by row.
  boxes = [21 34 48 42;  80 39 43 37; 131 29 50 47; 193 31 48 43; 257 35 42 37; 306 16 60 57;
           24 104 45 43; 84 108 40 37; 134 110 41 36; 187 106 41 39; 247 98 50 47; 318 107 40 38;
           26 180 37 36; 81 176 44 42; 136 180 39 37; 190 172 47 45; 253 173 45 45; 317 158 64 59;
           20 235 55 53; 94 247 42 40; 146 239 55 48; 221 242 49 46; 278 241 50 47; 336 250 45 39] + [-0.5 -0.5 0 0] + 0.5;
end
