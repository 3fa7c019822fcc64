# Copies one media source into the stage the way the media tools write theirs: first removes
# what the previous copy listed, then copies, then writes the list of what it wrote.
#   cmake -DSOURCE=<file> -DSTAGE=<stage> -DTARGET=<path in the stage> -DLIST=<list file> -P CopyMedia.cmake
if(EXISTS "${LIST}")
  file(STRINGS "${LIST}" previous)
  foreach(relative IN LISTS previous)
    if(NOT relative MATCHES "(^|/)\\.\\.(/|$)")
      file(REMOVE "${STAGE}/${relative}")
    endif()
  endforeach()
endif()
get_filename_component(folder "${STAGE}/${TARGET}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${SOURCE}" "${STAGE}/${TARGET}")
file(WRITE "${LIST}" "${TARGET}\n")
