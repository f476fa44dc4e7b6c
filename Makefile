# Two entry points: `make run` and `make test`. Both install what is missing first: `make run`
# only what running needs, `make test` what the tests need too.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# What running needs, and what the tests need on top (Debian and Ubuntu names; the Fedora names
# are printed where apt is not there to install them).
RUN_PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-tools-dev \
               qt6-l10n-tools qt6-translations-l10n qt6-wayland libgl-dev \
               libqt6svg6 sox libsox-fmt-all libsox-dev libtag1-dev libflac-dev \
               opus-tools ffmpeg
TEST_PACKAGES = xvfb xauth x11-utils fonts-dejavu-core libimage-exiftool-perl python3-mutagen flac \
                dbus-daemon desktop-file-utils appstream
FEDORA_RUN_PACKAGES = cmake gcc-c++ make pkgconf-pkg-config qt6-qtbase-devel qt6-qttools-devel \
                      qt6-linguist qt6-qttranslations qt6-qtwayland qt6-qtsvg sox \
                      sox-devel taglib-devel flac-devel opus-tools ffmpeg-free
FEDORA_TEST_PACKAGES = xorg-x11-server-Xvfb xorg-x11-xauth xorg-x11-utils dejavu-sans-fonts flac \
                       perl-Image-ExifTool python3-mutagen dbus-daemon desktop-file-utils \
                       appstream

.PHONY: run test build setup setup-test clean bench install test-clang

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

$(BUILD_DIR)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no display found (DISPLAY and WAYLAND_DISPLAY are unset)."; \
	    echo "Start it from a desktop session, or try: xvfb-run -a $(BUILD_DIR)/batch-converter"; \
	    exit 1; \
	fi
	$(BUILD_DIR)/batch-converter

# The project's own checks build with warnings as errors.
test: setup-test $(BUILD_DIR)/CMakeCache.txt
	cmake -S . -B $(BUILD_DIR) -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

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
	cd $(BUILD_DIR)-clang && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf $(BUILD_DIR)
