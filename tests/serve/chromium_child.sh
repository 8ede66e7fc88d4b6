#!/bin/sh
# Debian's Chromium as chromedriver's child that ends with it: should the test
# and then chromedriver be killed outright, the browser gets SIGTERM too
# (PR_SET_PDEATHSIG, which the exec keeps), and is never left behind.
exec setpriv --pdeathsig TERM /usr/bin/chromium "$@"
