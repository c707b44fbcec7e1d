// Prints what net/http's ProxyFromEnvironment decides for each URL on standard input, one line
// each: "direct", "proxy" or "declined <reason>". NO_PROXY and the proxies come from the environment.
package main

import (
	"bufio"
	"fmt"
	"net/http"
	"os"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	for in.Scan() {
		req, err := http.NewRequest("GET", in.Text(), nil)
		if err != nil {
			fmt.Println("declined", err)
			continue
		}
		proxy, err := http.ProxyFromEnvironment(req)
		switch {
		case err != nil:
			fmt.Println("declined", err)
		case proxy == nil:
			fmt.Println("direct")
		default:
			fmt.Println("proxy")
		}
	}
}
