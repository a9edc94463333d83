function g = peer_gray_uint8(img)
%PEER_GRAY_UINT8  A photograph as the grey uint8 image written for the peers.
%   G = PEER_GRAY_UINT8(IMG) takes grey or RGB (or RGBA, grey and alpha)
%   images of class uint8, uint16 or floating point in [0, 1], as
%   GRAY_IMAGE reads them, and gives the grey uint8 picture of them.
  if ndims(img) == 3 && size(img, 3) == 4
    img = img(:, :, 1:3);
  elseif ndims(img) == 3 && size(img, 3) == 2
    img = img(:, :, 1);
  end
  g = gray_image(img, 'peer_gray_uint8', 'photograph');
  g = uint8(round(255 * min(1, max(0, g))));
end
