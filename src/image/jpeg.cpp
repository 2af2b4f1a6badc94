// JPEG reader through libjpeg (libjpeg-turbo): baseline and progressive pictures,
// greyscale, YCbCr, RGB and CMYK (Adobe's inverted CMYK as Photoshop writes it).
// Sequential pictures are decoded one scanline at a time; a progressive or other
// multi-scan picture needs all its coefficients at once and is refused when they
// would take more than maxWholePictureBytes.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "image/decode.h"
#include "image/readers.h"

namespace {

// A damaged file with thousands of tiny scans would cost a full pass over the
// picture per scan; real encoders write at most a few dozen.
constexpr int maxScans = 500;
const JOCTET endOfPicture[2] = {0xFF, JPEG_EOI};

// What one read owns, kept outside the function that calls setjmp so that nothing
// it holds is lost when libjpeg's error handler jumps back.
struct JpegRead {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::jmp_buf failed;
    ByteReader* in;
    bool endOfFile;  // the file ended; the source gave libjpeg an end-of-picture marker
    bool truncated;  // a scan's entropy data ended before the picture did
    bool damaged;
    bool created;
    MapSampler sampler;
    bool sampling;
    uint8_t* row;  // a CMYK row turned into blue, green, red
    uint32_t grey[256];
};

JpegRead& readOf(j_common_ptr cinfo)
{
    // cinfo is the first member of JpegRead.
    return *reinterpret_cast<JpegRead*>(cinfo);
}

void jpegError(j_common_ptr cinfo)
{
    JpegRead& read = readOf(cinfo);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    if (read.endOfFile || read.truncated)
        refuseMap("truncated");
    else if (cinfo->err->msg_code == JERR_BAD_PRECISION)
        refuseMapFormat("unsupported variant: %d-bit JPEG", cinfo->err->msg_parm.i[0]);
    else
        refuseMapFormat("damaged picture: %s", message);
    std::longjmp(read.failed, 1);
}

void jpegMessage(j_common_ptr) {}

// Warnings are not printed. Entropy data that ends before the picture does (the
// rest would come out grey; it is also what a file cut short gives) counts as
// truncated; a bad Huffman code (garbage from there on) as damage. Other warnings,
// such as stray bytes between markers, which many real files hold, are let pass.
void jpegWarning(j_common_ptr cinfo, int level)
{
    JpegRead& read = readOf(cinfo);
    if (level != -1) return;
    if (cinfo->err->msg_code == JWRN_HIT_MARKER)
        read.truncated = true;
    else if (cinfo->err->msg_code == JWRN_HUFF_BAD_CODE)
        read.damaged = true;
}

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    JpegRead& read = readOf(reinterpret_cast<j_common_ptr>(cinfo));
    size_t count;
    const uint8_t* bytes = takeWindow(*read.in, count);
    if (count == 0) {
        // A file whose data is complete but lacks the final marker still decodes.
        read.endOfFile = true;
        bytes = endOfPicture;
        count = sizeof endOfPicture;
    }
    read.source.next_input_byte = bytes;
    read.source.bytes_in_buffer = count;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    JpegRead& read = readOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (count <= 0) return;
    if (size_t(count) <= read.source.bytes_in_buffer) {
        read.source.next_input_byte += count;
        read.source.bytes_in_buffer -= size_t(count);
        return;
    }
    // The rest of what libjpeg holds, then the cursor moves on by what remains.
    skipBytes(*read.in, uint64_t(count) - read.source.bytes_in_buffer);
    read.source.bytes_in_buffer = 0;
    if (read.in->overrun) read.endOfFile = true;
}

void termSource(j_decompress_ptr) {}

void watchScans(j_common_ptr cinfo)
{
    JpegRead& read = readOf(cinfo);
    if (read.cinfo.input_scan_number > maxScans) {
        refuseMapFormat("unsupported variant: more than %d scans", maxScans);
        std::longjmp(read.failed, 1);
    }
}

// The bytes all coefficients of the picture take: 64 of 2 bytes per block, over
// every component's blocks rounded up to whole units.
uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo)
{
    uint64_t total = 0;
    for (int i = 0; i < cinfo.num_components; i++) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        uint64_t across = (uint64_t(c.width_in_blocks) + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        uint64_t down = (uint64_t(c.height_in_blocks) + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        total += across * down * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

// Everything from the header to the last scanline; returns 0 with the reason set.
int decodeScanlines(JpegRead& read)
{
    if (setjmp(read.failed)) return 0;
    jpeg_decompress_struct& cinfo = read.cinfo;
    jpeg_create_decompress(&cinfo);
    read.created = true;
    cinfo.src = &read.source;
    cinfo.progress = &read.progress;
    // The memory libjpeg may take for whole-picture buffers, beside its rows.
    cinfo.mem->max_memory_to_use = long(maxWholePictureBytes) + (long(16) << 20);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return refuseMap("unsupported variant: JPEG tables without a picture");
    if (!pictureSizeAccepted(cinfo.image_width, cinfo.image_height))
        return refusePictureSize(cinfo.image_width, cinfo.image_height);
    if (!rawSizeAccepted(cinfo.image_width, cinfo.image_height, int64_t(cinfo.num_components) * cinfo.data_precision))
        return 0;
    if (jpeg_has_multiple_scans(&cinfo) && coefficientBytes(cinfo) > maxWholePictureBytes)
        return refuseMapFormat("picture too large: %u x %u, progressive", cinfo.image_width, cinfo.image_height);

    RowLayout layout = rowBgr;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        layout = rowIndexed;
        break;
    case JCS_YCbCr:
    case JCS_RGB: cinfo.out_color_space = JCS_EXT_BGR; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: return refuseMapFormat("unsupported variant: JPEG with %d components", cinfo.num_components);
    }
    jpeg_start_decompress(&cinfo);
    if (read.damaged) return refuseMap("damaged picture: bad Huffman code");
    // A multi-scan picture that lost its last scans would still come out, blurred.
    if (read.truncated || (read.endOfFile && jpeg_has_multiple_scans(&cinfo))) return refuseMap("truncated");

    // A JPEG is stored top row first, and the map is flipped: map row 0 holds the last row.
    if (!beginMapSampler(read.sampler, int(cinfo.output_width), int(cinfo.output_height), false, true)) return 0;
    read.sampling = true;
    bool cmyk = cinfo.out_color_space == JCS_CMYK;
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * cinfo.output_components, 1);
    if (cmyk && !(read.row = static_cast<uint8_t*>(allocateForMap(size_t(cinfo.output_width) * 3)))) return 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (read.damaged) return refuseMap("damaged picture: bad Huffman code");
        if (read.truncated) return refuseMap("truncated");
        int y = int(cinfo.output_scanline) - 1;
        if (!rowWanted(read.sampler, y)) continue;
        const uint8_t* pixels = rows[0];
        if (cmyk) {
            // Photoshop stores CMYK inverted (Adobe marker); others store it plainly.
            bool inverted = cinfo.saw_Adobe_marker;
            for (JDIMENSION x = 0; x < cinfo.output_width; x++) {
                const uint8_t* p = pixels + 4 * x;
                uint32_t c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
                uint32_t yl = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
                read.row[3 * x] = uint8_t(yl * k / 255);
                read.row[3 * x + 1] = uint8_t(m * k / 255);
                read.row[3 * x + 2] = uint8_t(c * k / 255);
            }
            pixels = read.row;
        }
        sampleRow(read.sampler, y, pixels, layout, read.grey);
    }
    return 1;
}

}  // namespace

int decodeJpeg(ByteReader& r, MapImage& out)
{
    JpegRead* read = static_cast<JpegRead*>(allocateForMap(sizeof(JpegRead)));
    if (!read) return 0;
    std::memset(read, 0, sizeof *read);
    read->in = &r;
    read->cinfo.err = jpeg_std_error(&read->errors);
    read->errors.error_exit = jpegError;
    read->errors.output_message = jpegMessage;
    read->errors.emit_message = jpegWarning;
    read->source.init_source = initSource;
    read->source.fill_input_buffer = fillInput;
    read->source.skip_input_data = skipInput;
    read->source.resync_to_restart = jpeg_resync_to_restart;
    read->source.term_source = termSource;
    read->progress.progress_monitor = watchScans;
    for (uint32_t i = 0; i < 256; i++) read->grey[i] = i * 0x010101;

    int result = decodeScanlines(*read);
    if (read->created) jpeg_destroy_decompress(&read->cinfo);
    std::free(read->row);
    if (result)
        result = finishMapSampler(read->sampler, out);
    else if (read->sampling)
        dropMapSampler(read->sampler);
    std::free(read);
    return result;
}

int readJpeg(const uint8_t* data, size_t size, MapImage& out)
{
    ByteReader r = byteReader(data, size);
    return decodeJpeg(r, out);
}
