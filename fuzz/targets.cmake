# The fuzz targets, fuzz_<name>.cc each: built with libFuzzer by `make fuzz`,
# and replayed on their seeds and regressions by the tests.
set(DOSTOOLS_FUZZ_TARGETS text_file text_number list_line records host_names
    disc_image archive)
