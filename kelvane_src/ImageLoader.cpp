/*
 * Turns JPEG, PNG or TGA pictures, chosen by file extension and read from disk or from an entry of
 * the default data pack, into packed 8-bit RGB or RGBA buffers stretched to power-of-two sides; it
 * also writes JPEG and TGA files. loadImage opens the source, decodePicture hands the stream to
 * the matching reader, and stretchToPowerOfTwo rescales the result with GLU. The JPEG and PNG
 * readers keep their decoder state and output sizes in module-level variables that decodePicture
 * reads right after each call, so reads cannot overlap. A decoding failure goes to endWith in
 * loadImage but only gives false in canLoadImage.
 */
#include "ImageLoader.h"

#include "DataPack.h"
#include "ErrorsManager.h"

#include <GL/glu.h>
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

// Result of the last JPEG decode: RGB rows in the order libjpeg delivers them. The buffer is owned
// here until the next read_JPEG_file frees it.
unsigned char* image_buffer = NULL;
int image_width = 0;
int image_height = 0;

// Output size of the last PNG read. rowbytes is the byte length of one decoded row, from which
// decodePicture tells RGB from RGBA.
int widthPNG = 0;
int heightPNG = 0;
size_t rowbytes = 0;

// ======================================================================
// Names and the loading steps
// ======================================================================

namespace {

// True when path ends with ending exactly; the length test keeps the pointer arithmetic inside
// path.
bool endsWith(char const* path, char const* ending)
{
    size_t const length = std::strlen(path);
    size_t const endingLength = std::strlen(ending);
    return length >= endingLength && std::strcmp(path + length - endingLength, ending) == 0;
}

// Smallest power of two that is at least side, and never below 2: 1 gives 2, 256 stays 256, 300
// gives 512.
int nextPowerOfTwo(int side)
{
    int result = 2;
    while (result < side)
        result *= 2;
    return result;
}

// Rows j of source become rows height - 1 - j of a new buffer.
unsigned char* copyFlipped(unsigned char const* source, int width, int height, int bytesPerPixel)
{
    size_t const rowSize = static_cast<size_t>(width) * bytesPerPixel;
    unsigned char* result = new unsigned char[rowSize * height];
    for (int j = 0; j < height; j++)
        std::memcpy(result + rowSize * (height - 1 - j), source + rowSize * j, rowSize);
    return result;
}

}

bool ImageLoader::getIsJpegFile(char const* path)
{
    // The extension must be all lower or all upper case, and the length test rules out a bare
    // extension: 'a.jpg' (length 5) qualifies, '.jpg' does not.
    size_t const length = std::strlen(path);
    return (length > 4 && (endsWith(path, ".jpg") || endsWith(path, ".JPG"))) ||
           (length > 5 && (endsWith(path, ".jpeg") || endsWith(path, ".JPEG")));
}

bool ImageLoader::getIsPngFile(char const* path)
{
    return std::strlen(path) > 4 && (endsWith(path, ".png") || endsWith(path, ".PNG"));
}

// Unlike the JPEG and PNG tests, this compares the last four characters case-insensitively, so
// '.Tga' counts, and a bare '.tga' of length 4 also qualifies.
bool ImageLoader::getIsTgaFile(char const* path)
{
    size_t const length = std::strlen(path);
    if (length < 4)
        return false;
    char ending[5];
    for (int i = 0; i < 4; i++)
        ending[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[length - 4 + i])));
    ending[4] = '\0';
    return std::strcmp(ending, ".TGA") == 0;
}

#ifdef _WIN32
namespace {
// Windows has no fmemopen: the bytes go through a temporary file in the
// user's temporary folder, deleted when it is closed.
FILE* openAsTemporaryFile(unsigned char const* bytes, size_t size)
{
    char* const name = _tempnam(NULL, "kelvane");
    if (name == NULL)
        return NULL;
    FILE* const file = std::fopen(name, "w+bTD");
    std::free(name);
    if (file == NULL)
        return NULL;
    // A short write would leave an incomplete picture, so it counts as a failure; rewind puts the
    // readers at the first byte.
    if (std::fwrite(bytes, 1, size, file) != size) {
        std::fclose(file);
        return NULL;
    }
    std::rewind(file);
    return file;
}
}
#endif

namespace {

// Opens the picture where loadImage reads it: the default data pack's entry
// when a pack is set, else the file. Null, with the reason, when it can't.
// A pack entry is copied into entry, which must outlive the stream.
FILE* openPictureSource(char const* path, std::vector<unsigned char>& entry, std::string& failure)
{
    // With no pack set, path is an ordinary file name. Otherwise it names an entry, and
    // getFileDescriptor reports that entry's length in size.
    DataPack* const pack = DataPack::defaultDataPack;
    if (pack == NULL) {
        FILE* const file = std::fopen(path, "rb");
        if (file == NULL)
            failure = std::string("loadImage: can't open '") + path + "'";
        return file;
    }
    unsigned long size = 0;
    FILE* const packFile = pack->getFileDescriptor(path, size, false);
    if (packFile == NULL) {
        failure = std::string("loadImage: can't find ") + path + " in data pack";
        return NULL;
    }
    // The readers see the entry alone: a damaged picture must not run on
    // into the next entry's bytes.
    entry.resize(size + 1);
    // got can fall short of size when the pack ends early; the stream then covers only the bytes
    // actually read.
    size_t const got = std::fread(entry.data(), 1, size, packFile);
#ifdef _WIN32
    FILE* const file = openAsTemporaryFile(entry.data(), got);
#else
    // fmemopen reads straight from entry's storage, which is why entry must stay alive and
    // unresized until the stream is closed.
    FILE* const file = fmemopen(entry.data(), got, "rb");
#endif
    if (file == NULL)
        failure = std::string("loadImage: can't open '") + path + "'";
    return file;
}

// Why a picture could not be decoded: the message, and whether the reader
// ends the program with its own message (the PNG reader) rather than with
// the fatal report.
struct ReadFailure {
    std::string message;
    bool readersOwn = false;
};

// Marked noreturn, so callers need no path after it. PNG messages go through abort_, which prints
// to stderr and exits; every other message goes to FATAL_ERROR.
[[noreturn]] void endWith(ReadFailure const& failure)
{
    if (failure.readersOwn)
        abort_("%s", failure.message.c_str());
    FATAL_ERROR(failure.message.c_str());
}

// readPicture without the ending: null, with the reason, on a failure.
unsigned char* decodePicture(FILE* file, char const* path, int& width, int& height, bool& isAlpha,
                             bool verbose, ReadFailure& failure)
{
    // The reader is chosen by extension in the order JPEG, PNG, TGA, not by the file's bytes; any
    // other name fails with the path appended.
    if (ImageLoader::getIsJpegFile(path)) {
        isAlpha = false;
        if (verbose)
            std::cout << "(jpeg)" << std::flush;
        if (read_JPEG_file(file) != 1) {
            failure.message = "loadJpeg : cannot load jpeg file ";
            return NULL;
        }
        width = image_width;
        height = image_height;
        // image_buffer stays owned by the JPEG reader, so a flipped copy is returned and the
        // reader's buffer is left for its next call to free.
        return copyFlipped(image_buffer, width, height, 3);
    }

    if (ImageLoader::getIsPngFile(path)) {
        if (verbose)
            std::cout << "(png)" << std::flush;
        char const* pngFailure = NULL;
        unsigned char* data = try_read_png_file(file, &pngFailure);
        if (data == NULL) {
            failure.message = pngFailure;
            failure.readersOwn = true;
            return NULL;
        }
        width = widthPNG;
        height = heightPNG;
        // After the PNG transforms, every layout is 3 or 4 bytes per pixel, so rowbytes divided by
        // width tells them apart: a 100-pixel row of 400 bytes is RGBA.
        isAlpha = rowbytes / width == 4;
        return data;
    }

    if (ImageLoader::getIsTgaFile(path)) {
        if (verbose)
            std::cout << "(tga)" << std::flush;
        gl_texture_t* texture = ReadTGAFile(file);
        if (texture == NULL) {
            failure.message = std::string("loadTga : cannot load tga file ") + path;
            return NULL;
        }
        width = texture->width;
        height = texture->height;
        // Grey pictures widen to RGB, grey with alpha to RGBA.
        bool const grey =
            texture->format == GL_LUMINANCE || texture->format == GL_LUMINANCE_ALPHA;
        isAlpha = texture->format == GL_RGBA || texture->format == GL_LUMINANCE_ALPHA;
        int const bytesPerPixel = isAlpha ? 4 : 3;
        unsigned char* data;
        if (grey) {
            // Each grey sample is copied to R, G and B, and with alpha the second file byte
            // becomes A, so (128, 200) becomes (128, 128, 128, 200).
            size_t const pixels = static_cast<size_t>(width) * height;
            unsigned char* widened = new unsigned char[pixels * bytesPerPixel];
            for (size_t i = 0; i < pixels; i++) {
                unsigned char const* in = texture->texels + i * texture->bytesPerPixel;
                unsigned char* out = widened + i * bytesPerPixel;
                out[0] = out[1] = out[2] = in[0];
                if (isAlpha)
                    out[3] = in[1];
            }
            data = copyFlipped(widened, width, height, bytesPerPixel);
            delete[] widened;
        } else {
            data = copyFlipped(texture->texels, width, height, bytesPerPixel);
        }
        // The TGA reader allocates with malloc, so both parts are released with free once data
        // holds its own copy.
        std::free(texture->texels);
        std::free(texture);
        return data;
    }

    failure.message = std::string("loadImage : File format not recognised") + path;
    return NULL;
}

}

unsigned char* ImageLoader::loadImage(char const* path, int& width, int& height, bool& isAlpha,
                                      bool verbose)
{
    if (verbose)
        std::cout << "Loading image '" << path
                  << (DataPack::defaultDataPack != NULL ? "' from data pack" : "'") << " ..."
                  << std::flush;

    std::vector<unsigned char> entry;
    std::string failure;
    FILE* const file = openPictureSource(path, entry, failure);
    if (file == NULL)
        FATAL_ERROR(failure.c_str());

    // readPicture only returns with a picture; a decoding failure goes to endWith inside it.
    unsigned char* data = readPicture(file, path, width, height, isAlpha, verbose);
    // The stream is closed while entry, which may back it, is still in scope; stretching needs
    // only the decoded pixels.
    std::fclose(file);
    // Ownership of data passes to stretchToPowerOfTwo, which may free it and return a new buffer,
    // and which updates width and height to match.
    data = stretchToPowerOfTwo(data, width, height, isAlpha, verbose);

    if (verbose)
        std::cout << "... done (width=" << width << " height=" << height
                  << " isAlpha=" << (isAlpha ? 1 : 0) << ")" << std::endl;
    return data;
}

bool ImageLoader::canLoadImage(char const* path)
{
    // Opens and decodes the same way loadImage does, but a failure to open or decode gives false.
    // The decoded picture is thrown away and never stretched.
    std::vector<unsigned char> entry;
    ReadFailure failure;
    FILE* const file = openPictureSource(path, entry, failure.message);
    if (file == NULL)
        return false;
    int width = 0;
    int height = 0;
    bool isAlpha = false;
    unsigned char* const data = decodePicture(file, path, width, height, isAlpha, false, failure);
    std::fclose(file);
    bool const readable = data != NULL;
    delete[] data;
    return readable;
}

unsigned char* ImageLoader::readPicture(FILE* file, char const* path, int& width, int& height,
                                        bool& isAlpha, bool verbose)
{
    ReadFailure failure;
    unsigned char* const data = decodePicture(file, path, width, height, isAlpha, verbose, failure);
    if (data == NULL)
        endWith(failure);
    return data;
}

unsigned char* ImageLoader::stretchToPowerOfTwo(unsigned char* data, int& width, int& height,
                                                bool isAlpha, bool verbose)
{
    int const newWidth = nextPowerOfTwo(width);
    int const newHeight = nextPowerOfTwo(height);
    // When both sides are already powers of two, the buffer is handed back unchanged, with its
    // ownership; 300 x 200 instead becomes 512 x 256.
    if (newWidth == width && newHeight == height)
        return data;

    unsigned char* scaled =
        new unsigned char[static_cast<size_t>(newWidth) * newHeight * (isAlpha ? 4 : 3)];
    // With GL's default alignment of 4, GLU pads narrow RGB rows and reads and
    // writes past both buffers: use packed rows whatever the caller set.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    GLenum const storeModes[] = {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT};
    for (GLenum mode : storeModes)
        glPixelStorei(mode, 1);
    GLenum const zeroModes[] = {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS,
                                GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
    for (GLenum mode : zeroModes)
        glPixelStorei(mode, 0);
    GLint const result = gluScaleImage(isAlpha ? GL_RGBA : GL_RGB, width, height, GL_UNSIGNED_BYTE,
                                       data, newWidth, newHeight, GL_UNSIGNED_BYTE, scaled);
    // The caller's pixel-store settings are restored before the result is checked, so they survive
    // a failure too.
    glPopClientAttrib();
    // The source buffer is freed whether or not scaling worked, so the caller must not touch data
    // after this call.
    delete[] data;
    if (result != 0) {
        delete[] scaled;
        FATAL_ERROR((std::string("loadImage: can't stretch the picture: ") +
                     reinterpret_cast<char const*>(gluErrorString(result))).c_str());
    }
    width = newWidth;
    height = newHeight;
    if (verbose)
        std::cout << " (image was streched) " << std::flush;
    return scaled;
}

// ======================================================================
// JPEG
// ======================================================================

namespace {

// pub must stay the first member: libjpeg holds a pointer to it, and my_error_exit casts that
// pointer back to the whole struct to reach the jump buffer.
struct my_error_mgr {
    jpeg_error_mgr pub;
    jmp_buf setjmp_buffer;
};

// Module-level so that nothing the error jump skips over needs destroying.
jpeg_decompress_struct jpegReadInfo;
my_error_mgr jpegReadError;

// Frees the last decoded picture and zeroes its size; it runs at the start of each read and after
// a failed one.
void dropJpegPicture()
{
    delete[] image_buffer;
    image_buffer = NULL;
    image_width = 0;
    image_height = 0;
}

}

// Replaces libjpeg's error exit: the message is printed, then control jumps back to the setjmp in
// read_JPEG_file instead of leaving the program.
void my_error_exit(jpeg_common_struct* cinfo)
{
    my_error_mgr* error = reinterpret_cast<my_error_mgr*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(error->setjmp_buffer, 1);
}

int read_JPEG_file(FILE* file)
{
    std::cout << "chmu1" << std::endl;
    std::cout << "chmu2" << std::endl;
    // The previous picture is freed first, so image_buffer only ever holds the current read.
    dropJpegPicture();

    jpegReadInfo.err = jpeg_std_error(&jpegReadError.pub);
    jpegReadError.pub.error_exit = my_error_exit;
    // Every libjpeg error after this point, including the size check below, lands here with setjmp
    // returning 1. The decoder and any partial buffer are then freed and 0 is reported.
    if (setjmp(jpegReadError.setjmp_buffer)) {
        jpeg_destroy_decompress(&jpegReadInfo);
        dropJpegPicture();
        return 0;
    }
    jpeg_create_decompress(&jpegReadInfo);
    jpeg_stdio_src(&jpegReadInfo, file);
    jpeg_read_header(&jpegReadInfo, TRUE);
    // Sides beyond ImageLoader::maxSide are refused before any pixel memory is allocated.
    if (jpegReadInfo.image_width > static_cast<JDIMENSION>(ImageLoader::maxSide) ||
        jpegReadInfo.image_height > static_cast<JDIMENSION>(ImageLoader::maxSide))
        ERREXIT1(&jpegReadInfo, JERR_IMAGE_TOO_BIG, ImageLoader::maxSide);
    // Grey pictures are widened to RGB; libjpeg refuses CMYK to RGB.
    jpegReadInfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpegReadInfo);
    // The output must have exactly three components per pixel, as the row size below assumes.
    if (jpegReadInfo.output_components != 3)
        ERREXIT(&jpegReadInfo, JERR_CONVERSION_NOTIMPL);

    size_t const rowStride = static_cast<size_t>(jpegReadInfo.output_width) * 3;
    // A one-row buffer from libjpeg's image pool, freed along with the decoder; each row is
    // decoded into it and then copied into image_buffer.
    JSAMPARRAY scanline = (*jpegReadInfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&jpegReadInfo), JPOOL_IMAGE,
        static_cast<JDIMENSION>(rowStride), 1);
    image_width = static_cast<int>(jpegReadInfo.output_width);
    image_height = static_cast<int>(jpegReadInfo.output_height);
    image_buffer = new unsigned char[rowStride * image_height];

    while (jpegReadInfo.output_scanline < jpegReadInfo.output_height) {
        // The row index is taken before jpeg_read_scanlines advances output_scanline.
        size_t const row = jpegReadInfo.output_scanline;
        jpeg_read_scanlines(&jpegReadInfo, scanline, 1);
        std::memcpy(image_buffer + row * rowStride, scanline[0], rowStride);
    }
    jpeg_finish_decompress(&jpegReadInfo);
    jpeg_destroy_decompress(&jpegReadInfo);
    return 1;
}

// Writes pixels as RGB rows of width * 3 bytes, first row on top, at the given libjpeg quality.
// The TRUE in jpeg_set_quality limits the quantisation tables to baseline JPEG.
void write_JPEG_file(char const* path, int quality, unsigned char const* pixels, int width,
                     int height)
{
    FILE* outfile = std::fopen(path, "wb");
    if (outfile == NULL) {
        std::fprintf(stderr, "can't open %s\n", path);
        Errors::exitWithFailure();
    }
    // libjpeg's standard error exit ends the program with status 1.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, outfile);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t const rowStride = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows even though it only reads them, hence the cast.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * rowStride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::fclose(outfile);
    jpeg_destroy_compress(&cinfo);
}

// ======================================================================
// PNG
// ======================================================================

namespace {

// State of the PNG read in progress, shared with releasePngRead so that a jump out of libpng can
// free whatever has been allocated so far.
png_byte color_type;
png_byte bit_depth;
int number_of_passes;
png_structp png_ptr = NULL;
png_infop info_ptr = NULL;
png_bytep* row_pointers = NULL;
unsigned char* pngPixels = NULL;

// Allocator for libpng's own memory, replaceable with setPngAllocator.
ImageLoader::PngAllocate pngAllocate = std::malloc;

png_voidp allocateForPng(png_structp, png_alloc_size_t size)
{
    return pngAllocate(size);
}

void releaseForPng(png_structp, png_voidp block)
{
    std::free(block);
}

// Frees whichever exist of the row table, the pixels and libpng's structures, then resets every
// pointer. It can therefore run after a failure at any stage as well as after success.
void releasePngRead()
{
    delete[] row_pointers;
    row_pointers = NULL;
    delete[] pngPixels;
    pngPixels = NULL;
    if (png_ptr != NULL)
        png_destroy_read_struct(&png_ptr, info_ptr != NULL ? &info_ptr : NULL, NULL);
    png_ptr = NULL;
    info_ptr = NULL;
}

}

// Prints a printf-style message plus a newline on stderr, then calls Errors::exitWithFailure.
void abort_(char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n");
    Errors::exitWithFailure();
}

void ImageLoader::setPngAllocator(PngAllocate allocate)
{
    // Null restores malloc. releaseForPng always frees with free, so a replacement must return
    // memory that free accepts.
    pngAllocate = allocate != NULL ? allocate : std::malloc;
}

namespace {

// Ends a failed PNG read: what was allocated is released and the message kept.
unsigned char* pngFailure(char const** failure, char const* message)
{
    // Releasing first resets the globals for the next read. Every message passed here is a string
    // literal, so it stays valid for the caller.
    releasePngRead();
    *failure = message;
    return NULL;
}

}

// Same as try_read_png_file, but a failure ends the program through abort_ with the reason.
unsigned char* read_png_file(FILE* file)
{
    char const* failure = NULL;
    unsigned char* const data = try_read_png_file(file, &failure);
    if (data == NULL)
        abort_("%s", failure);
    return data;
}

unsigned char* try_read_png_file(FILE* file, char const** failure)
{
    unsigned char header[8];
    // The first eight bytes must carry the PNG signature; png_set_sig_bytes below tells libpng
    // they have already been consumed.
    if (std::fread(header, 1, 8, file) != 8 || png_sig_cmp(header, 0, 8) != 0)
        return pngFailure(failure, "[read_png_file] File is not recognized as a PNG file");

    // allocateForPng and releaseForPng route libpng's own allocations through pngAllocate.
    png_ptr = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL, NULL, allocateForPng,
                                       releaseForPng);
    if (png_ptr == NULL)
        return pngFailure(failure, "[read_png_file] png_create_read_struct failed");
    info_ptr = png_create_info_struct(png_ptr);
    if (info_ptr == NULL)
        return pngFailure(failure, "[read_png_file] png_create_info_struct failed");

    // libpng reports errors by jumping to the last setjmp. This one covers the header stage, and
    // the one further down replaces it for the pixel stage with its own message.
    if (setjmp(png_jmpbuf(png_ptr)))
        return pngFailure(failure, "[read_png_file] Error during init_io");
    // Pictures wider or taller than maxSide are rejected by libpng while it reads the header.
    png_set_user_limits(png_ptr, ImageLoader::maxSide, ImageLoader::maxSide);
    // Only IHDR, PLTE, tRNS and IDAT make the picture: every other chunk is
    // skipped without being stored, so none makes libpng allocate the size
    // it declares.
    png_set_keep_unknown_chunks(png_ptr, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
    png_init_io(png_ptr, file);
    png_set_sig_bytes(png_ptr, 8);
    png_read_info(png_ptr, info_ptr);
    widthPNG = static_cast<int>(png_get_image_width(png_ptr, info_ptr));
    heightPNG = static_cast<int>(png_get_image_height(png_ptr, info_ptr));
    color_type = png_get_color_type(png_ptr, info_ptr);
    bit_depth = png_get_bit_depth(png_ptr, info_ptr);
    // Every layout ends as 8-bit RGB or RGBA; 16-bit samples keep their high byte.
    // A transparency chunk becomes alpha only in the palette and grey layouts
    // that are expanded here: RGB stays three bytes a pixel.
    bool const expanded = color_type == PNG_COLOR_TYPE_PALETTE || color_type == PNG_COLOR_TYPE_GRAY;
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png_ptr);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(png_ptr);
    if (expanded && png_get_valid(png_ptr, info_ptr, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png_ptr);
    if (bit_depth == 16)
        png_set_strip_16(png_ptr);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png_ptr);
    // Turning on interlace handling lets png_read_image return complete rows for interlaced files
    // too.
    number_of_passes = png_set_interlace_handling(png_ptr);
    // Applies the transforms chosen above, so rowbytes reflects the output layout: a
    // 100-pixel-wide palette picture with tRNS gives 400.
    png_read_update_info(png_ptr, info_ptr);

    if (setjmp(png_jmpbuf(png_ptr)))
        return pngFailure(failure, "[read_png_file] Error during read_image");
    rowbytes = png_get_rowbytes(png_ptr, info_ptr);
    // One block holds all the rows, plus a table pointing at each row start, which is what
    // png_read_image expects.
    pngPixels = new unsigned char[rowbytes * heightPNG];
    row_pointers = new png_bytep[heightPNG];
    for (int y = 0; y < heightPNG; y++)
        row_pointers[y] = pngPixels + rowbytes * y;
    png_read_image(png_ptr, row_pointers);

    // The pixels are taken out of pngPixels before releasePngRead, so only libpng's structures and
    // the row table are freed and the caller owns the result. widthPNG, heightPNG and rowbytes
    // stay set for the caller to read.
    unsigned char* result = pngPixels;
    pngPixels = NULL;
    releasePngRead();
    return result;
}

// ======================================================================
// TGA
// ======================================================================

namespace {

// Reads two bytes, low byte first: {0x34, 0x12} gives 0x1234.
unsigned short littleEndian16(unsigned char const* bytes)
{
    return static_cast<unsigned short>(bytes[0] | (bytes[1] << 8));
}

// Decodes the pixel values of one file into texels.
struct TgaDecoder {
    FILE* file;
    tga_header_t const* header;
    gl_texture_t* texture;
    unsigned char const* colormap; // cm_length entries of 3 bytes (B, G, R)
    // Bytes one pixel value takes in the file, from 1 to 4, which is why the value buffers hold 4.
    int fileBytesPerPixel;

    bool readValue(unsigned char* value) const
    {
        return std::fread(value, 1, fileBytesPerPixel, file) == static_cast<size_t>(fileBytesPerPixel);
    }

    // Writes the pixel for one file value; false for a colour index outside the map.
    bool convert(unsigned char const* value, unsigned char* out) const
    {
        switch (header->image_type) {
        case 1:
        case 9: {
            // An index past the colour map's length fails the whole file rather than reading
            // outside colormap.
            if (value[0] >= header->cm_length)
                return false;
            unsigned char const* entry = colormap + value[0] * 3;
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            return true;
        }
        case 2:
        case 10:
            if (header->pixel_depth == 16) {
                // The 16 bits pack five bits each of red, green and blue from high to low, and the
                // top bit is ignored; shifting by 3 scales 31 to 248.
                unsigned short const packed = littleEndian16(value);
                out[0] = static_cast<unsigned char>(((packed >> 10) & 0x1F) << 3);
                out[1] = static_cast<unsigned char>(((packed >> 5) & 0x1F) << 3);
                out[2] = static_cast<unsigned char>((packed & 0x1F) << 3);
            } else {
                // The file stores B, G, R (and A), so the bytes are reordered into R, G, B, A.
                out[0] = value[2];
                out[1] = value[1];
                out[2] = value[0];
                if (header->pixel_depth == 32)
                    out[3] = value[3];
            }
            return true;
        default:
            // Grey values are copied as they are; decodePicture widens them later.
            std::memcpy(out, value, fileBytesPerPixel);
            return true;
        }
    }

    // Reads exactly width * height values in file order; a file that ends early fails.
    bool decodeRaw() const
    {
        size_t const pixels = static_cast<size_t>(texture->width) * texture->height;
        unsigned char value[4];
        for (size_t i = 0; i < pixels; i++)
            if (!readValue(value) || !convert(value, texture->texels + i * texture->bytesPerPixel))
                return false;
        return true;
    }

    // Packets stop at the end of the buffer, even when one claims more pixels.
    bool decodeRunLength() const
    {
        size_t const pixels = static_cast<size_t>(texture->width) * texture->height;
        size_t const bytesPerPixel = texture->bytesPerPixel;
        unsigned char value[4];
        size_t i = 0;
        while (i < pixels) {
            int const packetHeader = std::fgetc(file);
            if (packetHeader == EOF)
                return false;
            // The low seven bits hold the count less one, and the high bit picks the packet kind:
            // 0x85 repeats one value 6 times, while 0x02 is followed by 3 separate values.
            size_t count = static_cast<size_t>(packetHeader & 0x7F) + 1;
            if (count > pixels - i)
                count = pixels - i;
            if (packetHeader & 0x80) {
                unsigned char pixel[4];
                // A run's value is converted once and the result copied count times.
                if (!readValue(value) || !convert(value, pixel))
                    return false;
                for (size_t k = 0; k < count; k++, i++)
                    std::memcpy(texture->texels + i * bytesPerPixel, pixel, bytesPerPixel);
            } else {
                for (size_t k = 0; k < count; k++, i++)
                    if (!readValue(value) || !convert(value, texture->texels + i * bytesPerPixel))
                        return false;
            }
        }
        return true;
    }
};

// Layouts the decoder turns into complete pixels; others (no pixel data,
// unusual depths, colour maps that are missing or not 24-bit) are refused.
bool isSupportedTga(tga_header_t const& header)
{
    switch (header.image_type) {
    case 1:
    case 9:
        // Mapped pictures need 8-bit indices into a colour map of 24-bit entries with at least one
        // entry.
        return header.pixel_depth == 8 && header.colormap_type != 0 && header.cm_size == 24 &&
               header.cm_length > 0;
    case 2:
    case 10:
        return header.pixel_depth == 16 || header.pixel_depth == 24 || header.pixel_depth == 32;
    case 3:
    case 11:
        // Grey pictures are accepted at any depth; GetTextureInfo treats 8 bits as plain grey and
        // any other depth as grey plus alpha.
        return true;
    default:
        return false;
    }
}

}

// Chooses the GL format and the stored bytes per pixel: 16- and 24-bit colour become RGB, 32-bit
// becomes RGBA. Any other image type leaves format and bytesPerPixel untouched.
void GetTextureInfo(tga_header_t* header, gl_texture_t* texture)
{
    texture->width = header->width;
    texture->height = header->height;
    switch (header->image_type) {
    case 3:
    case 11:
        if (header->pixel_depth == 8) {
            texture->format = GL_LUMINANCE;
            texture->bytesPerPixel = 1;
        } else {
            texture->format = GL_LUMINANCE_ALPHA;
            texture->bytesPerPixel = 2;
        }
        break;
    case 1:
    case 2:
    case 9:
    case 10:
        if (header->pixel_depth <= 24) {
            texture->format = GL_RGB;
            texture->bytesPerPixel = 3;
        } else {
            texture->format = GL_RGBA;
            texture->bytesPerPixel = 4;
        }
        break;
    default:
        break;
    }
}

gl_texture_t* ReadTGAFile(FILE* file)
{
    unsigned char raw[18];
    // The 18-byte header is decoded field by field as little-endian bytes, whatever the memory
    // layout of tga_header_t.
    if (std::fread(raw, 1, sizeof(raw), file) != sizeof(raw))
        return NULL;
    tga_header_t header;
    header.id_length = raw[0];
    header.colormap_type = raw[1];
    header.image_type = raw[2];
    header.cm_first_entry = littleEndian16(raw + 3);
    header.cm_length = littleEndian16(raw + 5);
    header.cm_size = raw[7];
    header.x_origin = littleEndian16(raw + 8);
    header.y_origin = littleEndian16(raw + 10);
    header.width = littleEndian16(raw + 12);
    header.height = littleEndian16(raw + 14);
    header.pixel_depth = raw[16];
    header.image_descriptor = raw[17];

    switch (header.image_type) {
    // Type 0 passes this check without a message and is then refused by isSupportedTga below.
    case 0: case 1: case 2: case 3: case 9: case 10: case 11:
        break;
    default:
        std::fprintf(stderr, "error: unknown TGA image type %i!\n", header.image_type);
        return NULL;
    }
    // Zero or oversized sides are refused before any allocation, which caps the pixel buffer at
    // maxSide squared times four bytes.
    if (!isSupportedTga(header) || header.width == 0 || header.height == 0 ||
        header.width > ImageLoader::maxSide || header.height > ImageLoader::maxSide)
        return NULL;

    gl_texture_t* texture = static_cast<gl_texture_t*>(std::calloc(1, sizeof(gl_texture_t)));
    if (texture == NULL)
        return NULL;
    GetTextureInfo(&header, texture);
    // The image ID field follows the header and is skipped; the colour map and then the pixel data
    // come after it.
    std::fseek(file, header.id_length, SEEK_CUR);
    texture->texels = static_cast<GLubyte*>(
        std::malloc(static_cast<size_t>(texture->width) * texture->height * texture->bytesPerPixel));
    if (texture->texels == NULL) {
        std::free(texture);
        return NULL;
    }

    unsigned char* colormap = NULL;
    bool ok = true;
    if (header.colormap_type != 0) {
        size_t const mapBytes = static_cast<size_t>(header.cm_length) * (header.cm_size / 8);
        // At least one byte is requested, so an empty map still gets a block.
        colormap = static_cast<unsigned char*>(std::malloc(mapBytes > 0 ? mapBytes : 1));
        ok = colormap != NULL && std::fread(colormap, 1, mapBytes, file) == mapBytes;
    }

    if (ok) {
        bool const grey = header.image_type == 3 || header.image_type == 11;
        bool const mapped = header.image_type == 1 || header.image_type == 9;
        // Grey files store as many bytes as the texel, mapped files one index byte, and colour
        // files pixel_depth / 8, so 16-bit colour reads 2 bytes into a 3-byte texel.
        TgaDecoder const decoder = {file, &header, texture, colormap,
                                    grey ? texture->bytesPerPixel
                                         : mapped ? 1 : header.pixel_depth / 8};
        // Types 1 to 3 are raw; types 9 to 11 are run-length encoded.
        ok = header.image_type < 9 ? decoder.decodeRaw() : decoder.decodeRunLength();
    }
    std::free(colormap);
    // On failure every block is freed; on success the caller owns texture and texels and frees
    // both with free.
    if (!ok) {
        std::free(texture->texels);
        std::free(texture);
        return NULL;
    }
    return texture;
}

// Writes an uncompressed 32-bit TGA from width x height pixels of 4 bytes each, copied to the file
// byte for byte apart from alpha.
void tga_saveSurface(char const* path, int width, int height, unsigned char* pixels)
{
    static unsigned char tgaHeader[18];
    std::memset(tgaHeader, 0, sizeof(tgaHeader));
    tgaHeader[2] = 2;
    // Width and height are stored low byte first: 300 is written as 0x2C, 0x01.
    tgaHeader[12] = static_cast<unsigned char>(width & 0xFF);
    tgaHeader[13] = static_cast<unsigned char>((width >> 8) & 0xFF);
    tgaHeader[14] = static_cast<unsigned char>(height & 0xFF);
    tgaHeader[15] = static_cast<unsigned char>((height >> 8) & 0xFF);
    tgaHeader[16] = 32;
    tgaHeader[17] = 0xF0;

    FILE* file = std::fopen(path, "wb");
    if (file == NULL) {
        std::fprintf(stderr, "Failed writing targa file: %s\n", path);
        Errors::exitWithFailure();
    }
    std::printf("Saving targa file: %s\n", path);
    std::fwrite(tgaHeader, 1, sizeof(tgaHeader), file);
    size_t const pixelCount = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixelCount; i++) {
        unsigned char* pixel = pixels + i * 4;
        // Each alpha byte is inverted in the caller's buffer before it is written, so pixels
        // leaves the call changed: 255 becomes 0.
        pixel[3] = static_cast<unsigned char>(255 - pixel[3]);
        std::fwrite(pixel, 1, 4, file);
    }
    std::fclose(file);
}
