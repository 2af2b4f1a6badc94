# The web page: the engine built by emscripten into build/web/ as index.html, one
# script and one .wasm file. Included by the top-level CMakeLists.txt instead of the
# native programs when the compiler is emscripten's (make web).
#
# The same sources as the programs, less what a page cannot have: the platform layer's
# web form replaces the SDL window, the terminal, the threads and the child programs;
# the browser decodes PNG and JPEG maps (src/image/web/); nothing writes PNG files.
# The engine's reflection map is built into the module, where an installed program
# finds it (/usr/share/vorantix).
# After linking, every floating-point operation of the module is replaced by its
# emulated form that rounds toward zero during frames (tools/web/towardzero.py), so
# the page computes the same bits as a PC.

set(WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "where the page's three files go")

function(vorantix_web_sources out)
  set(all)
  foreach(room base math image scene render video app)
    file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${room}/*.cpp)
    list(APPEND all ${room_sources})
  endforeach()
  list(FILTER all EXCLUDE REGEX "/src/image/(png|jpeg)\\.cpp$")
  list(FILTER all EXCLUDE REGEX "/src/app/(main|render_main|snapshot|screenshot)\\.cpp$")
  list(APPEND all ${CMAKE_SOURCE_DIR}/src/platform/common.cpp ${CMAKE_SOURCE_DIR}/src/platform/towardzero.cpp
       ${CMAKE_SOURCE_DIR}/src/platform/web/web.cpp ${CMAKE_SOURCE_DIR}/src/image/web/browser.cpp
       ${CMAKE_SOURCE_DIR}/src/app/web/web_main.cpp)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

vorantix_web_sources(WEB_SOURCES)
add_executable(vorantix-web ${WEB_SOURCES})
target_include_directories(vorantix-web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(vorantix-web PRIVATE VORANTIX_SCALAR)
set(WEB_EXPORTS _vorantixWebPrepare,_vorantixWebRender,_vorantixWebDraw,_vorantixWebWidth,_vorantixWebHeight,_vorantixWebPlay,_vorantixWebStep,_vorantixWebKey,_vorantixWebMouse,_malloc,_free)
# The emulated operations are exported so that linking keeps them for the rewrite.
foreach(op AddF32 SubF32 MulF32 DivF32 SqrtF32 NearestF32 AddF64 SubF64 MulF64 DivF64 SqrtF64 NearestF64 DemoteF64
        FromI32 FromU32 FromI64 FromU64 FromI64F64 FromU64F64)
  string(APPEND WEB_EXPORTS ",_towardZero${op}")
endforeach()
target_link_options(vorantix-web PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createVorantix -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sWASM_BIGINT=1 -sINITIAL_MEMORY=64MB
  "-sEXPORTED_FUNCTIONS=[${WEB_EXPORTS}]"
  "-sEXPORTED_RUNTIME_METHODS=[FS,ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8]"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/demo/reflect.bmp@/usr/share/vorantix/reflect.bmp"
  --profiling-funcs
  "SHELL:--extern-post-js ${CMAKE_SOURCE_DIR}/web/page.js")
set_target_properties(vorantix-web PROPERTIES OUTPUT_NAME vorantix SUFFIX .js
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page.js)

# The emulated rounding, then the page's three files.
add_custom_command(TARGET vorantix-web POST_BUILD
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/towardzero.py $<TARGET_FILE_DIR:vorantix-web>/vorantix.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:vorantix-web>/vorantix.js
          $<TARGET_FILE_DIR:vorantix-web>/vorantix.wasm ${CMAKE_SOURCE_DIR}/web/index.html ${WEB_OUT}
  VERBATIM)
