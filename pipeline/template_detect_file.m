function [dets, failure] = template_detect_file(model, file, options)
%TEMPLATE_DETECT_FILE  TEMPLATE_DETECT on one image file, its failure caught.
%   [DETS, FAILURE] = TEMPLATE_DETECT_FILE(MODEL, FILE, OPTIONS) reads FILE
%   (TEMPLATE_READ_IMAGE) and returns TEMPLATE_DETECT(MODEL, image,
%   OPTIONS{:}), with FAILURE empty ([]). When reading or detection raises
%   an error, DETS is [] and FAILURE a struct with fields file, identifier
%   and message, the error's.
%
%   TEMPLATE_DETECT_FILES hands this function to parcellfun, whose worker
%   processes see only functions on the path (no subfunctions), so it calls
%   nothing else of its own.
%
%   See also TEMPLATE_DETECT_FILES, TEMPLATE_DETECT.
  failure = [];
  try
    dets = template_detect(model, template_read_image(file), options{:});
  catch err
    dets = [];
    failure = struct('file', file, 'identifier', err.identifier, 'message', err.message);
  end
end

%!test
%! [dets, failure] = template_detect_file(struct(), 'no such file.png', {});
%! assert(dets, []);
%! assert(failure.file, 'no such file.png');
%! assert(failure.identifier, 'template_read_image:unreadable');
