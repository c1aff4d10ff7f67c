// Picture files to pixel rows: JPEG through libjpeg, PNG through libpng and
// TGA through a reader of our own, plus a TGA and a JPEG writer. Every reader
// result is 8-bit RGB (3 bytes a pixel) or RGBA (4 bytes), rows unpadded.
// The readers keep their state in module variables: one read at a time, on
// the main thread.
#ifndef KELVANE_IMAGELOADER_H
#define KELVANE_IMAGELOADER_H

#include <GL/gl.h>

#include <cstddef>
#include <cstdio>

struct jpeg_common_struct;

class ImageLoader {
public:
    // Largest picture side any reader accepts, in pixels.
    static int const maxSide = 8192;

    // New buffer (delete[]) with power-of-two sides of at least 2, read from
    // the default data pack when one is set, else from the disk. PNG and TGA
    // rows come top row first, JPEG rows bottom row first. Needs a current GL
    // context when a side has to be stretched. Every failure is fatal.
    static unsigned char* loadImage(char const* path, int& width, int& height, bool& isAlpha,
                                    bool verbose);

    // True when loadImage would read the picture: the same source, decoded
    // by the same readers, but a failure is a false instead of the end of
    // the program. The stretching is not tried. Needs no GL context.
    static bool canLoadImage(char const* path);

    static bool getIsJpegFile(char const* path);
    static bool getIsPngFile(char const* path);
    static bool getIsTgaFile(char const* path);

    // The decoding half of loadImage: reads the open file in the format that
    // path names, rows in the format's own order, sides as stored. Needs no
    // GL context.
    static unsigned char* readPicture(FILE* file, char const* path, int& width, int& height,
                                      bool& isAlpha, bool verbose);
    // Rounds each side up to the next power of two from 2; when one changes,
    // returns a new scaled buffer and deletes data. Needs a current GL context
    // in that case.
    static unsigned char* stretchToPowerOfTwo(unsigned char* data, int& width, int& height,
                                              bool isAlpha, bool verbose);

    // Where libpng takes its memory while a PNG is read; the blocks are
    // given back with std::free, so they must come from std::malloc. Tests
    // install one that watches the requests; null puts std::malloc back.
    typedef void* (*PngAllocate)(size_t size);
    static void setPngAllocator(PngAllocate allocate);
};

// ---- JPEG ----
// The last decoded JPEG picture: rows in file order (top first), 3 bytes a
// pixel. Replaced by each read; null after a failed one.
extern unsigned char* image_buffer;
extern int image_width;
extern int image_height;

// 1 on success, 0 when libjpeg can't decode the picture (its message is on
// standard error). Grey pictures come out as RGB; CMYK ones are refused.
int read_JPEG_file(FILE* file);
// libjpeg's error exit for the reader: prints libjpeg's message, then jumps
// back into read_JPEG_file.
void my_error_exit(jpeg_common_struct* cinfo);
// Encodes width x height RGB pixels, rows top to bottom, at quality 0-100.
void write_JPEG_file(char const* path, int quality, unsigned char const* pixels, int width,
                     int height);

// ---- PNG ----
// Sizes of the last decoded PNG picture and the bytes of one of its rows.
extern int widthPNG;
extern int heightPNG;
extern size_t rowbytes;

// New buffer (delete[]) of heightPNG rows of rowbytes bytes, top row first,
// always expanded to 8-bit RGB or RGBA. Failures end the program through
// abort_.
unsigned char* read_png_file(FILE* file);
// The same read without the ending: null on a failure, with *failure set to
// the message read_png_file would print (libpng's own lines still go to
// standard error).
unsigned char* try_read_png_file(FILE* file, char const** failure);
// Prints the message and a line feed on standard error and ends the program
// with a failure status, without the fatal report. Builds whose fatal report
// throws throw here too.
[[noreturn]] void abort_(char const* format, ...);

// ---- TGA ----
struct tga_header_t {
    unsigned char id_length;
    unsigned char colormap_type;
    unsigned char image_type;
    unsigned short cm_first_entry;
    unsigned short cm_length;
    unsigned char cm_size;
    unsigned short x_origin;
    unsigned short y_origin;
    unsigned short width;
    unsigned short height;
    unsigned char pixel_depth;
    unsigned char image_descriptor;
};

// Allocated with the C allocator, as is texels.
struct gl_texture_t {
    GLsizei width;
    GLsizei height;
    GLenum format;           // GL_RGB, GL_RGBA, GL_LUMINANCE or GL_LUMINANCE_ALPHA
    GLint bytesPerPixel;     // 3, 4, 1 or 2
    GLuint id;               // unused
    GLubyte* texels;         // rows in file order
};

void GetTextureInfo(tga_header_t* header, gl_texture_t* texture);
// New record (free texels, then the record), or null for an unknown or
// unsupported image type, a damaged file or a lack of memory.
gl_texture_t* ReadTGAFile(FILE* file);
// Writes 4-byte pixels as an uncompressed 32-bit TGA. The fourth byte of
// every pixel is inverted in the caller's buffer and stays so.
void tga_saveSurface(char const* path, int width, int height, unsigned char* pixels);

#endif
