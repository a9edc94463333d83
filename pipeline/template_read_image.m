function img = template_read_image(file)
%TEMPLATE_READ_IMAGE  An image file as TEMPLATE_DETECT and TEMPLATE_LEARN take it.
%   IMG = TEMPLATE_READ_IMAGE(FILE) reads FILE with imread and returns a
%   grey (X x Y) or RGB (X x Y x 3) array of the file's own class: an
%   indexed image becomes RGB through its colour map, an alpha channel is
%   dropped (grey + alpha gives grey), and a logical image becomes double.
%   The PNG reader's complaints about colour profiles (iCCP chunks, which
%   do not change the pixels: several packaged sample photographs carry
%   one) are not shown; any other warning of the reader is.
%
%   Example:
%     dets = template_detect(model, template_read_image('photo.png'));
%
%   Errors: template_read_image:unreadable (FILE is not a name, or imread
%   cannot read it), with imread's message.
%
%   See also TEMPLATE_DETECT_FILES, TEMPLATE_LEARN.
  if ~(ischar(file) && ~isempty(file))
    error('template_read_image:unreadable', 'template_read_image: FILE must be a file name');
  end
  [before, beforeId] = lastwarn();
  lastwarn('');
  state = warning('off', 'all');
  try
    [img, map] = imread(file);
  catch err
    warning(state);
    lastwarn(before, beforeId);
    error('template_read_image:unreadable', 'template_read_image: cannot read %s: %s', file, err.message);
  end
  warning(state);
  [said, saidId] = lastwarn();
  if isempty(said)
    lastwarn(before, beforeId);
  elseif isempty(strfind(said, 'iCCP')) && isempty(saidId)
    warning('%s', said);
  elseif isempty(strfind(said, 'iCCP'))
    warning(saidId, '%s', said);
  end
  if ~isempty(map)
    img = ind2rgb(img, map);
  end
  if ndims(img) == 3 && size(img, 3) == 4
    img = img(:, :, 1:3);
  elseif ndims(img) == 3 && size(img, 3) == 2
    img = img(:, :, 1);
  end
  if islogical(img)
    img = double(img);
  end
end

%!test
%! file = [tempname() '.png'];
%! imwrite(uint8([0 128; 255 64]), file);
%! img = template_read_image(file);
%! delete(file);
%! assert(img, uint8([0 128; 255 64]));
%!test
%! file = [tempname() '.png'];
%! rgb = uint8(cat(3, [10 20], [30 40], [50 60]));
%! imwrite(rgb, file, 'Alpha', uint8([255 0]));
%! img = template_read_image(file);
%! delete(file);
%! assert(img, rgb);
%!error <cannot read> template_read_image('no such file.png')
%!error <file name> template_read_image(42)
