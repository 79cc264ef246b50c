# The Debian package: `cpack --config build/CPackConfig.cmake` (scripts/package)
# packs what `cmake --install` installs, under /usr. The library dependencies
# are found by dpkg-shlibdeps from the programs themselves; only what the
# programs start or load by name at run time is listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Tessaro developers <tessaro-dev@norvane.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.norvane.com/tessaro/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Picture formats beyond Qt's own (TIFF, WebP, ...), PostScript previews through
# gs, and opening files and addresses through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, ghostscript, xdg-utils")
# Word, Write and Excel documents are previewed through LibreOffice when it is
# there; the package does without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard extender for the X11 desktop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaro keeps everything you copy: each clipboard change becomes a clip at the
top of a history kept on disk. Clips are pasted again into the program that
had the focus, kept in named collections arranged in a tree, and reached from
anywhere with system-wide shortcuts. The main window previews text, rich text,
HTML and pictures and has a files browser; its menus, toolbars and shortcuts
are customizable.
.
tessaro-cli lists, adds, fetches and puts clips from scripts and captures the
clipboard without a window.")
include(CPack)
