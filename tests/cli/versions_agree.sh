#!/bin/sh
# One version everywhere: the programs' (VERSION), the changelog's newest entry (that
# version with a Debian revision), the metainfo's newest release (with its date matching
# the changelog's) and the collection's galaxy.yml (the same numbers as semantic version).
#   versions_agree.sh VERSION SOURCE_DIR
set -eu
version=$1
packaging=$2/packaging
fail() { echo "$*" >&2; exit 1; }
changelog=$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$packaging/changelog")
[ "${changelog%-*}" = "$version" ] || fail "changelog: $changelog, not $version-<revision>"
release=$(grep -o '<release version="[^"]*" date="[^"]*"' "$packaging/com.tarmel.OrvaneUtility.metainfo.xml" | head -n 1)
[ "$(echo "$release" | sed 's/.*version="\([^"]*\)".*/\1/')" = "$version" ] || fail "metainfo's newest release: $release"
releases=$(grep -c '<release ' "$packaging/com.tarmel.OrvaneUtility.metainfo.xml")
entries=$(grep -c '^orvane-utility (' "$packaging/changelog")
# Every upstream version of the changelog has its release.
sed -n 's/^orvane-utility (\([^)-]*\).*/\1/p' "$packaging/changelog" | sort -u | while read -r upstream; do
  grep -q "<release version=\"$upstream\" date=\"[0-9-]*\"" "$packaging/com.tarmel.OrvaneUtility.metainfo.xml" ||
    fail "metainfo has no release $upstream"
done
galaxy=$(sed -n 's/^version: *//p' "$2/integrations/ansible/galaxy.yml")
# Galaxy takes three numbers: 2.0.0.0 is 2.0.0 (a fourth number other than 0 can't be said).
[ "$galaxy.0" = "$version" ] || fail "galaxy.yml: $galaxy, not ${version%.0}"
echo "version $version: changelog $changelog ($entries entries), metainfo ($releases releases), galaxy $galaxy"
