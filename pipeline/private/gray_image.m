function g = gray_image(image, caller, what)
%GRAY_IMAGE  An image argument as a grey double matrix in [0, 1].
%   G = GRAY_IMAGE(IMAGE, CALLER, WHAT) accepts a real X x Y (grey) or
%   X x Y x 3 (RGB) array of class uint8, uint16, single or double, scales
%   it to [0, 1] by its class (uint8 by 255, uint16 by 65535, floating
%   point as it is) and turns RGB into grey with the weights 0.2989, 0.5870
%   and 0.1140. Anything else is the error CALLER:badImage, naming WHAT.
  if ~(isnumeric(image) && isreal(image) && any(strcmp(class(image), {'uint8', 'uint16', 'single', 'double'})))
    error([caller ':badImage'], '%s: %s must be a real uint8, uint16, single or double array, not %s', ...
          caller, what, describe(image));
  end
  if ~(ndims(image) == 2 || (ndims(image) == 3 && size(image, 3) == 3)) || isempty(image)
    error([caller ':badImage'], '%s: %s must be X x Y (grey) or X x Y x 3 (RGB), not %s', ...
          caller, what, mat2str(size(image)));
  end
  switch class(image)
    case 'uint8'
      g = double(image) / 255;
    case 'uint16'
      g = double(image) / 65535;
    otherwise
      g = double(image);
  end
  if size(g, 3) == 3
    g = 0.2989 * g(:, :, 1) + 0.5870 * g(:, :, 2) + 0.1140 * g(:, :, 3);
  end
  if ~all(isfinite(g(:)))
    error([caller ':badImage'], '%s: %s holds values that are not finite', caller, what);
  end
end

function s = describe(v)
  if isnumeric(v) && ~isreal(v)
    s = ['complex ' class(v)];
  else
    s = class(v);
  end
end

%!assert(gray_image(uint8([0 51 255]), 'f', 'IMAGE'), [0 0.2 1])
%!assert(gray_image(uint16([0 65535]), 'f', 'IMAGE'), [0 1])
%!assert(gray_image(single([0.5 300]), 'f', 'IMAGE'), [0.5 300])
%!assert(gray_image(cat(3, 1, 1, 1), 'f', 'IMAGE'), 0.9999, 1e-12)
%!error <f: IMAGE must be a real uint8> gray_image(int8(1), 'f', 'IMAGE')
%!error <X x Y x 3> gray_image(zeros(2, 2, 2), 'f', 'IMAGE')
%!error <not finite> gray_image([1 NaN], 'f', 'IMAGE')
