if(QUILL_SANITIZE)
  # Inline functions stay hidden: otherwise the executable exports its instrumented copies of
  # library templates (std::shared_ptr's release, say), the web view's engine binds to them, and
  # the vptr check then fails on the engine's own objects, whose type information it cannot see.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      -fvisibility-inlines-hidden)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILL_FUZZ)
  # Coverage instrumentation for everything the fuzz targets link; the targets add the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
