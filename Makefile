# SPDX-License-Identifier: GPL-3.0-or-later
# Two entry points: `make run` and `make test`. Both install what is missing first: `make run`
# only what running needs, `make test` what the tests need too.
BUILD_DIR ?= build
# make test's own build, where warnings are errors; the build that make run, make install and
# make package use never turns them into errors.
TEST_BUILD_DIR ?= $(BUILD_DIR)-test
JOBS ?= $(shell nproc)
# What running needs, and what the tests need on top (Debian and Ubuntu names; the Fedora names
# are printed where apt is not there to install them).
RUN_PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-tools-dev \
               qt6-l10n-tools qt6-translations-l10n qt6-wayland libgl-dev \
               libqt6svg6 libqt6sql6-sqlite sox libsox-fmt-all libsox-dev libtag1-dev libflac-dev libcue-dev \
               libebur128-dev libebur128-1 libmpg123-dev libmpg123-0 \
               opus-tools lame ffmpeg help2man
TEST_PACKAGES = xvfb xauth x11-utils fonts-dejavu-core libimage-exiftool-perl python3-mutagen flac wavpack \
                dbus-daemon desktop-file-utils appstream libutfcpp-dev dpkg-dev file \
                shared-mime-info man-db bash-completion zsh fish at-spi2-core python3-pyatspi
# What CPack needs to make a .deb (dpkg-shlibdeps finds the Debian names of the libraries), and
# lintian, which checks it.
PACKAGE_PACKAGES = dpkg-dev file lintian
FEDORA_RUN_PACKAGES = cmake gcc-c++ make pkgconf-pkg-config qt6-qtbase-devel qt6-qttools-devel \
                      qt6-linguist qt6-qttranslations qt6-qtwayland qt6-qtsvg sox \
                      sox-devel taglib-devel flac-devel libcue-devel libebur128-devel \
                      mpg123-devel opus-tools lame ffmpeg-free help2man
FEDORA_TEST_PACKAGES = xorg-x11-server-Xvfb xorg-x11-xauth xorg-x11-utils dejavu-sans-fonts flac wavpack \
                       perl-Image-ExifTool python3-mutagen dbus-daemon desktop-file-utils \
                       appstream utf8cpp-devel dpkg-dev file shared-mime-info man-db \
                       bash-completion zsh fish at-spi2-core python3-pyatspi
# TagLib 2.0.2's source, for make test-taglib2, which builds it once into the build folder.
TAGLIB2_TARBALL ?= ../shared/vendor-src/taglib-2.0.2.tar.gz
TAGLIB2 = $(abspath $(BUILD_DIR))/taglib-2.0.2
TAGLIB2_BUILD_DIR ?= $(BUILD_DIR)-taglib2

.PHONY: run test build setup setup-test clean bench install test-clang test-taglib2 package \
        test-package test-build test-apt

# Installs whatever of $(1) is missing with apt-get, as root or through sudo; where neither
# works, says what to install and stops.
define install_missing
	@missing=""; for p in $(1); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    advice="Install these packages, then run make again. Debian/Ubuntu:$$missing. Fedora: $(2)"; \
	    if ! command -v apt-get >/dev/null 2>&1; then \
	        echo "make: apt-get is not here to install what is missing. $$advice"; exit 1; \
	    fi; \
	    if [ "$$(id -u)" -eq 0 ]; then SUDO=""; \
	    elif command -v sudo >/dev/null 2>&1; then SUDO="sudo"; \
	    else echo "make: neither root nor sudo, so nothing can be installed. $$advice"; exit 1; fi; \
	    echo "Installing:$$missing"; \
	    { $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; } || \
	        { echo "make: the installation failed. $$advice"; exit 1; }; \
	fi
endef

setup:
	$(call install_missing,$(RUN_PACKAGES),$(FEDORA_RUN_PACKAGES))

setup-test: setup
	$(call install_missing,$(TEST_PACKAGES),$(FEDORA_TEST_PACKAGES))

# Runs the test suite of the build in $(1) headless, with the environment $(2) if given.
define run_suite
	cd $(1) && $(2) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300
endef

$(BUILD_DIR)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# A build folder set up by hand with warnings as errors loses them here: a newer compiler's new
# warning must not stop a user's build.
build: setup $(BUILD_DIR)/CMakeCache.txt
	@if grep -q '^WARNINGS_AS_ERRORS:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; then \
	    cmake -S . -B $(BUILD_DIR) -DWARNINGS_AS_ERRORS=OFF; \
	fi
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no display found (DISPLAY and WAYLAND_DISPLAY are unset)."; \
	    echo "Start it from a desktop session, or try: xvfb-run -a $(BUILD_DIR)/batch-converter"; \
	    exit 1; \
	fi
	$(BUILD_DIR)/batch-converter

# The project's own checks build with warnings as errors, in a build folder of their own.
# The benchmarks are built too, so that a change of the code they drive cannot leave them broken.
test-build: setup-test
	cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS) --target all benchmarks

test: test-build
	$(call run_suite,$(TEST_BUILD_DIR))

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

# The programs, the menu entry, the icon and the metainfo under PREFIX (as root for /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The same checks built by clang, which warns about other things than g++.
test-clang: setup-test
	$(call install_missing,clang,clang)
	CXX=clang++ cmake -S . -B $(BUILD_DIR)-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD_DIR)-clang -j $(JOBS)
	$(call run_suite,$(BUILD_DIR)-clang)

# TagLib 2.0.2, built from its source once; a later run finds it in the build folder.
$(TAGLIB2)/built: | setup-test
	@[ -f "$(TAGLIB2_TARBALL)" ] || { echo "make: TagLib 2.0.2's source is not at" \
	    "$(TAGLIB2_TARBALL); name the tarball with TAGLIB2_TARBALL=..."; exit 1; }
	rm -rf $(TAGLIB2) $(TAGLIB2)-source
	mkdir -p $(TAGLIB2)-source
	tar xzf $(TAGLIB2_TARBALL) -C $(TAGLIB2)-source --strip-components=1
	cmake -S $(TAGLIB2)-source -B $(TAGLIB2)-source/build -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF \
	    -DCMAKE_INSTALL_PREFIX=$(TAGLIB2) -DCMAKE_INSTALL_LIBDIR=lib > /dev/null
	cmake --build $(TAGLIB2)-source/build -j $(JOBS) > /dev/null
	cmake --install $(TAGLIB2)-source/build > /dev/null
	rm -rf $(TAGLIB2)-source
	touch $@

# The test suite built against TagLib 2 (what Debian 13, Fedora and Arch ship), warnings as
# errors.
test-taglib2: setup-test $(TAGLIB2)/built
	PKG_CONFIG_PATH=$(TAGLIB2)/lib/pkgconfig cmake -S . -B $(TAGLIB2_BUILD_DIR) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
	cmake --build $(TAGLIB2_BUILD_DIR) -j $(JOBS)
	@ldd $(TAGLIB2_BUILD_DIR)/batch-converter-worker | grep -q "$(TAGLIB2)/lib/libtag.so.2" || \
	    { echo "make test-taglib2: the worker is not linked with TagLib 2"; exit 1; }
	$(call run_suite,$(TAGLIB2_BUILD_DIR),LD_LIBRARY_PATH=$(TAGLIB2)/lib)

# A Debian package of the build: sudo apt install ./$(BUILD_DIR)/batch-converter_*.deb
package: build
	$(call install_missing,$(PACKAGE_PACKAGES),dpkg-dev file lintian)
	cd $(BUILD_DIR) && cpack -G DEB

# The package of the test build: lintian, its fields and files, the hardening of its programs,
# unpacked and run, its dependencies as apt resolves them.
test-package: test-build
	$(call install_missing,$(PACKAGE_PACKAGES),dpkg-dev file lintian)
	rm -f $(TEST_BUILD_DIR)/batch-converter_*.deb
	cd $(TEST_BUILD_DIR) && cpack -G DEB > /dev/null
	tests/package-check.sh $(TEST_BUILD_DIR)/batch-converter_*.deb

# The package of the build installed for real by apt, a file converted, and removed again,
# leaving nothing behind. As root, on a machine where batch-converter is not installed.
test-apt: package
	tests/apt-check.sh $(BUILD_DIR)/batch-converter_*.deb

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(TAGLIB2_BUILD_DIR)
