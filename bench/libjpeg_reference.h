// libjpeg-turbo as the reference codec of the JPEG benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

struct LibjpegOptions {
  int quality = 75;
  bool progressive = false;
  bool fullChroma = false;  // 4:4:4 instead of libjpeg's default 4:2:0
};

// Encodes width x height RGB bytes in memory into file and returns the file's size. While
// file is large enough libjpeg writes straight into it, so that a caller that keeps it
// between runs measures the encoder on warm output memory.
inline size_t EncodeWithLibjpegInto(const std::vector<uint8_t>& rgb, int width, int height,
                                    LibjpegOptions options, std::vector<uint8_t>& file) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = file.empty() ? nullptr : file.data();
  unsigned long size = file.size();
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  if (options.fullChroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row =
        const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(c.next_scanline) * width * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  if (out != file.data()) {
    file.assign(out, out + size);
    free(out);
  }
  return size;
}

// Encodes width x height RGB bytes in memory and returns the file.
inline std::vector<uint8_t> EncodeWithLibjpeg(const std::vector<uint8_t>& rgb, int width,
                                              int height, LibjpegOptions options) {
  std::vector<uint8_t> file;
  file.resize(EncodeWithLibjpegInto(rgb, width, height, options, file));
  return file;
}

// Decodes a file in memory with the integer transform into pixels of the given layout.
inline void DecodeWithLibjpeg(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels,
                              J_COLOR_SPACE layout) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  d.out_color_space = layout;
  jpeg_start_decompress(&d);
  const size_t rowBytes = static_cast<size_t>(d.output_width) * d.output_components;
  pixels.resize(rowBytes * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = pixels.data() + static_cast<size_t>(d.output_scanline) * rowBytes;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}
