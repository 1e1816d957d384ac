#!/usr/bin/env bash
# Installs the built program into a temporary prefix and builds the Debian package from the same
# build, then checks what a desktop and a package manager read: the menu entry, the metainfo, the
# manual pages, the completion, the icons, that the installed window finds its files, and the
# package's dependencies, contents and lint.
#
#   scripts/check-install.sh                    # the build in build/ (built first when missing)
#   BUILD_DIR=/some/build scripts/check-install.sh
#
# Prints every problem it finds and exits with 1 when there was any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
app=com.quillfen.Delimora

"$root/scripts/install-deps.sh"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" -j2 > /dev/null
else
    BUILD_DIR="$build" "$root/scripts/build.sh" > /dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
problems=0
problem() {
    echo "  PROBLEM: $*" >&2
    problems=$((problems + 1))
}
step() { echo "== $*"; }
# Runs a checker that must say nothing: its output, if any, is the problem.
quiet() {
    local what=$1 output
    shift
    if ! output="$("$@" 2>&1)" || [ -n "$output" ]; then
        problem "$what"
        [ -z "$output" ] || printf '%s\n' "$output" | sed 's/^/    /' >&2
    fi
}

# Everything an install holds, relative to the prefix.
expected=(
    bin/delimora
    bin/delimora-convert
    share/delimora/HAND-M.CUR
    share/delimora/drag.ico
    share/delimora/x/o.cjs
    "share/applications/$app.desktop"
    "share/metainfo/$app.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$app.svg"
    share/man/man1/delimora.1.gz
    share/man/man1/delimora-convert.1.gz
    share/bash-completion/completions/delimora-convert
    share/zsh/vendor-completions/_delimora-convert
    share/fish/vendor_completions.d/delimora-convert.fish
    share/doc/delimora/copyright
    share/doc/delimora/changelog.gz
)
icon_sizes=(16 22 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$app.png")
done
for sample in "$root"/Samples/*; do
    expected+=("share/delimora/Samples/$(basename "$sample")")
done

step "install into a temporary prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || problem "not installed: $file"
    grep -qxF "$prefix/$file" "$build/install_manifest.txt" || problem "not in install_manifest.txt: $file"
done
[ -z "$(find "$prefix" -type l)" ] || problem "links in the install: $(find "$prefix" -type l)"

step "menu entry"
desktop="$prefix/share/applications/$app.desktop"
quiet "desktop-file-validate" desktop-file-validate "$desktop"
grep -qx 'Exec=delimora %F' "$desktop" || problem "the menu entry does not start 'delimora %F'"
# The delimited types of shared-mime-info (and their aliases), not every text file: a claim of
# text/plain would make the program the opener of any text where no other is set.
claimed="$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d')"
for type in text/csv text/tab-separated-values; do
    grep -qxF "$type" <<< "$claimed" || problem "the menu entry does not open $type"
done
for type in $claimed; do
    canonical="$(awk -v t="$type" '$1 == t { print $2 }' /usr/share/mime/aliases)"
    case "${canonical:-$type}" in
        text/csv | text/tab-separated-values) ;;
        *) problem "the menu entry claims $type, which is no delimited text type" ;;
    esac
done
grep -qx "Icon=$app" "$desktop" || problem "the menu entry names another icon"

step "metainfo"
# Neither may warn; validate-tree also checks the menu entry and icon the metainfo points to.
metainfo="$prefix/share/metainfo/$app.metainfo.xml"
for command in "validate $metainfo" "validate-tree $prefix"; do
    # shellcheck disable=SC2086
    if ! appstreamcli $command --no-net > "$work/appstream.log" 2>&1 || grep -qE '^[EW]:' "$work/appstream.log"; then
        problem "appstreamcli ${command%% *} does not pass"
        sed 's/^/    /' "$work/appstream.log" >&2
    fi
done
version="$(sed -n 's/^project(Delimora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" \
    || problem "the metainfo has no release entry for $version"

step "manual pages"
man_warnings() { { MANWIDTH=80 man -l "$1" > /dev/null; } 2>&1; }
groff_warnings() { zcat "$1" | groff -ww -z -man; }
for page in delimora delimora-convert; do
    quiet "man -l warns on $page.1" man_warnings "$prefix/share/man/man1/$page.1.gz"
    quiet "groff warns on $page.1" groff_warnings "$prefix/share/man/man1/$page.1.gz"
done
# Every option of each program's --help has an entry of its own in the OPTIONS section of its
# manual page, with a description; the converter's options are offered by the completions too.
# Prints the options of a manual page's OPTIONS section that come with a description.
described_options() {
    MANWIDTH=200 man -l "$1" 2>/dev/null | awk '
        /^[A-Z]/ { options = ($0 == "OPTIONS"); term = ""; next }
        !options { next }
        /^       -/ {
            if ($0 ~ /^       [^ ].*[^ ]   +[^ ]/) print; else term = $0
            next
        }
        /^              +[^ ]/ && term != "" { print term; term = "" }
    ' | grep -oE -- '--[a-z-]+' | sort -u
}
for program in delimora delimora-convert; do
    helped="$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --help | grep -oE -- '--[a-z-]+' | sort -u)"
    [ -n "$helped" ] || problem "$program --help names no options"
    described="$(described_options "$prefix/share/man/man1/$program.1.gz")"
    for option in $helped; do
        grep -qxe "$option" <<< "$described" || problem "$program(1) does not describe $option in its OPTIONS"
    done
done
options="$("$prefix/bin/delimora-convert" --help | grep -oE -- '--[a-z-]+' | sort -u)"
# The window's check boxes by their captions, as the window shows them.
manual="$(MANWIDTH=200 man -l "$prefix/share/man/man1/delimora.1.gz" 2>/dev/null | tr -s ' \n' '  ')"
while IFS= read -r caption; do
    grep -qF "$caption" <<< "$manual" || problem "delimora(1) does not name the check box \"$caption\""
done < <(sed -n 's/.*K::CheckBox, "[^"]*", "\([^"\\]*\).*/\1/p' "$root/src/mainwindow/controltable.cpp" | sed 's/ *$//; s/ ($//')

step "bash completion"
completion="$prefix/share/bash-completion/completions/delimora-convert"
quiet "bash -n on the completion" bash -n "$completion"
mkdir -p "$work/complete/folder" && touch "$work/complete/file.csv"
# Prints what the completion offers for the words given, the last one being completed.
complete_words() {
    (
        cd "$work/complete"
        # shellcheck disable=SC1091
        source /usr/share/bash-completion/bash_completion
        # shellcheck disable=SC1090
        source "$completion"
        COMP_WORDS=(delimora-convert "$@")
        COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        _delimora_convert
        printf '%s\n' "${COMPREPLY[@]}"
    )
}
offered="$(complete_words --)"
for option in $options; do
    grep -qx -- "$option" <<< "$offered" || problem "the completion does not offer $option"
done
[ "$(complete_words --ro)" = "$(printf '%s\n' --root-tag --row-tag)" ] || problem "the completion does not finish --ro"
[ "$(complete_words -o '')" = "folder" ] || problem "the completion offers more than folders after -o"
[ "$(complete_words -qo '')" = "folder" ] || problem "the completion offers more than folders after -qo"
[ "$(complete_words -s ';' '' | sort | tr '\n' ' ')" = "file.csv folder " ] || problem "the completion does not offer inputs"

step "zsh completion"
zsh_completion="$prefix/share/zsh/vendor-completions/_delimora-convert"
quiet "zsh -n on the completion" zsh -n "$zsh_completion"
# An interactive zsh in a pseudo-terminal, with the completion system and this completion, is
# given the line and a Tab; every match it would offer is printed.
cat > "$work/zsh-setup" << 'EOF'
PROMPT=
fpath=("$ZSH_COMPLETIONS" $fpath)
autoload -U compinit
compinit -u -D
compadd() {
    local -a matches
    builtin compadd -O matches "$@"
    (( $#matches )) && print -rl -- "" "MATCH:"${^matches}
    builtin compadd "$@"
}
zstyle ':completion:*' insert-tab false
completion-done() { print -rl -- "" "END:"; exit }
comppostfuncs=(completion-done)
bindkey '^I' complete-word
EOF
cat > "$work/zsh-complete" << 'EOF'
zmodload zsh/zpty
zpty completing zsh -f -i
zpty -w completing "source ${(q)ZSH_SETUP}"
zpty -w -n completing "$*"$'\t'
matches=()
while zpty -r completing line; do
    line=${${line//$'\r'/}%%$'\n'}
    [[ $line == END:* ]] && break
    [[ $line == MATCH:* ]] && matches+=("${line#MATCH:}")
done
zpty -d completing
print -rl -- ${(ou)matches}
EOF
zsh_words() {
    (cd "$work/complete" && ZSH_COMPLETIONS="$(dirname "$zsh_completion")" ZSH_SETUP="$work/zsh-setup" \
        timeout 30 zsh -f "$work/zsh-complete" "delimora-convert $*")
}
offered="$(zsh_words --)"
for option in $options; do
    grep -qx -- "$option" <<< "$offered" || problem "the zsh completion does not offer $option"
done
[ "$(zsh_words --ro)" = "$(printf '%s\n' --root-tag --row-tag)" ] || problem "the zsh completion does not finish --ro"
[ "$(zsh_words -o '')" = "folder" ] || problem "the zsh completion offers more than folders after -o"
[ "$(zsh_words -qo '')" = "folder" ] || problem "the zsh completion offers more than folders after -qo"
[ "$(zsh_words -s "';'" '' | tr '\n' ' ')" = "file.csv folder " ] || problem "the zsh completion does not offer inputs"

step "fish completion"
fish_completion="$prefix/share/fish/vendor_completions.d/delimora-convert.fish"
quiet "fish --no-execute on the completion" fish --no-execute "$fish_completion"
fish_words() {
    (
        cd "$work/complete"
        fish --no-config -c "source $(printf '%q' "$fish_completion"); complete -C$(printf '%q' "delimora-convert $*")" | cut -f1
    )
}
offered="$(fish_words --)"
for option in $options; do
    grep -qx -- "$option" <<< "$offered" || problem "the fish completion does not offer $option"
done
[ "$(fish_words --ro)" = "$(printf '%s\n' --root-tag --row-tag)" ] || problem "the fish completion does not finish --ro"
[ "$(fish_words -o '')" = "folder/" ] || problem "the fish completion offers more than folders after -o"
[ "$(fish_words -qo '')" = "folder/" ] || problem "the fish completion offers more than folders after -qo"
[ "$(fish_words -s "';'" '' | sort | tr '\n' ' ')" = "file.csv folder/ " ] || problem "the fish completion does not offer inputs"

step "icons"
svg="$prefix/share/icons/hicolor/scalable/apps/$app.svg"
file -b "$svg" | grep -q '^SVG' || problem "the scalable icon is not SVG: $(file -b "$svg")"
quiet "the scalable icon is not well-formed XML" xmllint --noout "$svg"
for size in "${icon_sizes[@]}"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    [ -f "$png" ] || continue
    file -b "$png" | grep -q "^PNG image data, $size x $size," || problem "not a ${size}x$size PNG: $(file -b "$png")"
done

step "the installed window finds its files"
# The window is started under strace until it has opened its skin and pointer and listed the
# samples, all from <prefix>/share/delimora; then it is stopped.
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" BROWSER=true QT_QPA_PLATFORM=offscreen \
    timeout 60 strace -f -qq -e trace=openat -o "$work/window.trace" "$prefix/bin/delimora" > /dev/null 2>&1 &
window=$!
opened() { grep -qF "\"$prefix/share/delimora/$1\"" "$work/window.trace" 2>/dev/null; }
for _ in $(seq 300); do
    opened x/o.cjs && opened HAND-M.CUR && opened Samples/ && break
    kill -0 "$window" 2> /dev/null || break
    sleep 0.2
done
kill "$window" 2> /dev/null || true
wait "$window" 2> /dev/null || true
for file in x/o.cjs HAND-M.CUR Samples/; do
    grep -E "\"$prefix/share/delimora/$file\".* = [0-9]+$" "$work/window.trace" > /dev/null \
        || problem "the installed window did not open share/delimora/$file"
done

step "a build without the tests"
# Qt Test, Xvfb and the benchmark are the tests' alone; the window and its icons are built without them.
cmake -S "$root" -B "$work/no-tests" -DDELIMORA_BUILD_TESTS=OFF > "$work/no-tests.log" 2>&1 \
    || { cat "$work/no-tests.log" >&2; problem "the build without tests does not configure"; }
for entry in Qt6Test_DIR DELIMORA_XVFB GTest_DIR; do
    grep -q "^$entry:" "$work/no-tests/CMakeCache.txt" 2> /dev/null && problem "the build without tests looks for $entry"
done
[ ! -d "$work/no-tests/bench" ] || problem "the build without tests builds the benchmark"
grep -q '^RSVG_CONVERT:' "$work/no-tests/CMakeCache.txt" 2> /dev/null || problem "the build without tests renders no icons"

step "Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; problem "cpack failed"; }
deb="$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n 1)"
if [ -z "$deb" ]; then
    problem "cpack made no .deb"
else
    echo "$(basename "$deb"):"
    dpkg-deb -f "$deb" Package Version Section Maintainer Depends | sed 's/^/  /'
    dpkg-deb -c "$deb" | tee "$work/contents.txt" | sed 's/^/  /'
    for file in "${expected[@]}"; do
        grep -qE " \./usr/$file\$" "$work/contents.txt" || problem "not in the package: /usr/$file"
    done
    depends="$(dpkg-deb -f "$deb" Depends)"
    for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-liberation; do
        grep -qE "(^|, )$package( |,|$)" <<< "$depends" || problem "the package does not depend on $package"
    done
    status=0
    lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1 || status=$?
    # lintian will not be quiet about running as root; that line is no finding.
    grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/  lintian: /' || true
    [ "$status" -eq 0 ] || problem "lintian reports errors"
fi

if [ "$problems" -gt 0 ]; then
    echo "$problems problem(s)" >&2
    exit 1
fi
echo "install and package: all checks passed"
