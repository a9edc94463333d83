function A = read_npy(file_name)
%READ_NPY  Read a NumPy .npy array file into an Octave/MATLAB array.
%   A = READ_NPY(FILE) reads a file in the NumPy array format, versions 1.0,
%   2.0 and 3.0, holding a plain (non-object) array of booleans, integers or
%   reals of 1 to 8 bytes in either byte order. A has the array's shape and
%   the matching class (double, single, int8 ... uint64, logical); a
%   one-dimensional array of n values comes back as an n x 1 column.
%
%   Element A(i1, i2, ..., ik) is the file's element [i1-1, i2-1, ..., ik-1]
%   whatever the file's storage order (C or Fortran), so a stack of images
%   stored as (count, rows, columns) comes back as count x rows x columns:
%   image n is squeeze(A(n, :, :)) with its rows and columns as in the file.
%
%   Errors (identifier read_npy:<reason>): cannotOpen, notNpy (bad magic
%   string or version), badHeader (a header that does not parse),
%   unsupportedType (object, string, complex or structured arrays),
%   truncated (fewer data bytes than the shape needs).
%
%   Example:
%     A = read_npy(fullfile(data_dir, 'lfw_subset.npy'));   % 200 x 25 x 25
%     imwrite(squeeze(A(1, :, :)), 'face1.png');
%
%   See also LOAD_FACE_CROPS.
  fid = fopen(file_name, 'r', 'ieee-le');
  if fid < 0
    error('read_npy:cannotOpen', 'read_npy: cannot open %s', file_name);
  end
  cleaner = onCleanup(@() fclose(fid));

  magic = fread(fid, [1 6], 'uint8=>uint8');
  if numel(magic) < 6 || ~isequal(magic, uint8([147 double('NUMPY')]))
    error('read_npy:notNpy', 'read_npy: %s is not a .npy file (bad magic string)', file_name);
  end
  version = fread(fid, [1 2], 'uint8');
  if numel(version) < 2
    error('read_npy:notNpy', 'read_npy: %s ends inside its preamble', file_name);
  end
  switch version(1)
    case 1
      header_length = fread(fid, 1, 'uint16');
    case {2, 3}
      header_length = fread(fid, 1, 'uint32');
    otherwise
      error('read_npy:notNpy', 'read_npy: %s has format version %d.%d, which this reader does not know', ...
            file_name, version(1), version(2));
  end
  header = fread(fid, [1 header_length], 'uint8=>char');
  if numel(header) < header_length
    error('read_npy:badHeader', 'read_npy: %s ends inside its header', file_name);
  end

  descr = header_field(header, 'descr', '''([^'']*)''', file_name);
  fortran = strcmp(header_field(header, 'fortran_order', '(True|False)', file_name), 'True');
  shape_text = header_field(header, 'shape', '\(([^)]*)\)', file_name);
  shape = str2double(regexp(shape_text, '\d+', 'match'));
  if isempty(regexp(strtrim(shape_text), '^(\d+\s*(,\s*\d+\s*)*,?)?$', 'once'))
    error('read_npy:badHeader', 'read_npy: %s has a shape "%s" that does not parse', file_name, shape_text);
  end

  [precision, arch, class_name, is_logical] = element_type(descr, file_name);
  count = prod(shape);
  data = fread(fid, count, [precision '=>' class_name], 0, arch);
  if numel(data) < count
    error('read_npy:truncated', 'read_npy: %s holds %d elements where its shape %s needs %d', ...
          file_name, numel(data), shape_text, count);
  end
  if is_logical
    data = data ~= 0;
  end

  if isempty(shape)
    A = data;                              % a 0-d array: one value
  elseif numel(shape) == 1
    A = reshape(data, shape, 1);
  elseif fortran
    A = reshape(data, shape);
  else
    % C order: the last index runs fastest, so read it as the reversed shape
    % and turn the dimensions back.
    A = permute(reshape(data, fliplr(shape)), numel(shape):-1:1);
  end
end

function value = header_field(header, key, pattern, file_name)
  token = regexp(header, ['''' key '''\s*:\s*' pattern], 'tokens', 'once');
  if isempty(token)
    error('read_npy:badHeader', 'read_npy: the header of %s has no field ''%s''', file_name, key);
  end
  value = token{1};
end

function [precision, arch, class_name, is_logical] = element_type(descr, file_name)
  % descr is a byte-order mark (<, >, | or =) then a kind and a size.
  token = regexp(descr, '^([<>|=])([biuf])(\d+)$', 'tokens', 'once');
  if isempty(token)
    error('read_npy:unsupportedType', 'read_npy: %s holds elements of type ''%s'', which this reader does not read', ...
          file_name, descr);
  end
  arch = 'ieee-le';
  if token{1} == '>'
    arch = 'ieee-be';
  end
  kind = token{2};
  is_logical = kind == 'b';
  bytes = str2double(token{3});
  switch kind
    case 'b'
      ok = bytes == 1; precision = 'uint8'; class_name = 'uint8';
    case 'i'
      ok = any(bytes == [1 2 4 8]); precision = sprintf('int%d', 8 * bytes); class_name = precision;
    case 'u'
      ok = any(bytes == [1 2 4 8]); precision = sprintf('uint%d', 8 * bytes); class_name = precision;
    case 'f'
      ok = any(bytes == [4 8]);
      if bytes == 4
        precision = 'single'; class_name = 'single';
      else
        precision = 'double'; class_name = 'double';
      end
  end
  if ~ok
    error('read_npy:unsupportedType', 'read_npy: %s holds elements of type ''%s'', which this reader does not read', ...
          file_name, descr);
  end
end
