# The fuzz targets, for scripts; keep in step with targets.cmake.
fuzz_targets=(codec_readers record_decoders profile_reply catalogue_reply status_reply download_reply)
