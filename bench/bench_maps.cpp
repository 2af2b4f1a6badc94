// Map loading: every shared scene's maps read by our readers (file to 256 x 256 map),
// beside the same file decoded by its library alone (libpng or libjpeg reading every
// row, nothing else). The shared maps are PNG; the same pictures written as JPEG
// (by ImageMagick, into a temporary folder, when it is installed) time the JPEG path.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/mapimage.h"
#include "image/readers.h"

namespace fs = std::filesystem;

namespace {

// Climbs two levels from this source file's compile-time path, then steps to the folder beside the
// tree: /a/tree/bench/bench_maps.cpp gives /a/tree/../shared/scenes.
fs::path sharedScenes()
{
    return fs::path(__FILE__).parent_path().parent_path() / ".." / "shared" / "scenes";
}

// One target shared by every ourRead run and overwritten by each read, so setting up a map is no
// part of the time.
MapImage mapTarget;

// Picking the format from the path is inside the loop, so it is timed together with the read
// itself.
void ourRead(benchmark::State& state, std::string path)
{
    for (auto _ : state) {
        int result = readMapFormat(mapFormatOf(path.c_str()), path.c_str(), mapTarget);
        if (!result) state.SkipWithError("the map did not load");
        benchmark::DoNotOptimize(mapTarget.pixels[0]);
    }
}

// libpng alone: every row in the file's own layout.
void libpngRead(benchmark::State& state, std::string path)
{
    // Kept outside the loop so that its storage is reused: later iterations resize to the same
    // length and allocate nothing.
    std::vector<uint8_t> row;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error handler given above, libpng reports a failure by jumping back here, so
        // this must come before the first call that reads the file.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        // Gives 1 for a plain PNG and 7 for an interlaced one. It has to precede
        // png_read_update_info, and every pass below then goes over all the rows.
        int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        row.resize(png_get_rowbytes(png, info));
        png_uint_32 height = png_get_image_height(png, info);
        for (int pass = 0; pass < passes; pass++)
            for (png_uint_32 y = 0; y < height; y++) png_read_row(png, row.data(), nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(row.data());
    }
}

// libjpeg alone: every scanline in its default output colour space.
void libjpegRead(benchmark::State& state, std::string path)
{
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        // The error manager is set before the decompressor is created, because creating it can
        // already report an error.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // The output width and component count are known only after jpeg_start_decompress. The
        // one-row buffer belongs to the image's pool, so libjpeg frees it and nothing here does.
        JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                     cinfo.output_width * cinfo.output_components, 1);
        while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        benchmark::DoNotOptimize(rows);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> maps;
    std::error_code error;
    // With the error code passed in, a missing folder gives an empty range instead of an
    // exception, and the message below tells of it.
    for (const fs::directory_entry& entry : fs::directory_iterator(sharedScenes(), error))
        if (entry.path().extension() == ".png") maps.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the table's rows in the same order from run to
    // run.
    std::sort(maps.begin(), maps.end());
    if (maps.empty()) std::fprintf(stderr, "bench_maps: no maps in %s; nothing to time\n", sharedScenes().c_str());

    fs::path jpegFolder = fs::temp_directory_path() / "vorantix-bench-maps";
    bool haveConvert = std::system("convert -version >/dev/null 2>&1") == 0;
    fs::create_directories(jpegFolder, error);
    for (const fs::path& png : maps) {
        std::string name = png.filename().string();
        benchmark::RegisterBenchmark(("maps/ours/" + name).c_str(), ourRead, png.string())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("maps/libpng/" + name).c_str(), libpngRead, png.string())
            ->Unit(benchmark::kMillisecond);
        // Without the converter the two PNG timings registered above still run; only the JPEG pair
        // is left out.
        if (!haveConvert) continue;
        fs::path jpeg = jpegFolder / (png.stem().string() + ".jpg");
        std::string command = "convert '" + png.string() + "' -quality 90 '" + jpeg.string() + "' 2>/dev/null";
        // A picture that fails to convert loses only its own JPEG pair.
        if (std::system(command.c_str()) != 0) continue;
        std::string jpegName = jpeg.filename().string();
        benchmark::RegisterBenchmark(("maps/ours/" + jpegName).c_str(), ourRead, jpeg.string())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("maps/libjpeg/" + jpegName).c_str(), libjpegRead, jpeg.string())
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removed only after the run, since the registered benchmarks hold just the paths and open the
    // JPEG files while running.
    fs::remove_all(jpegFolder, error);
    return 0;
}
